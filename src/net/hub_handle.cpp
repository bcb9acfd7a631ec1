// What the hub client receives: the welcome that turns a server link into the hub link, every
// message on the hub link, and a listed game's answer to a probe. A message is read whole
// before anything is done with it; one that is shorter than its layout changes nothing.
#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/codec.h"
#include "net/hub.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/match.h"
#include "net/messages.h"
#include "runtime/buffer.h"
#include "runtime/network.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

bool state_traces() {
    return rt::truthy(g_dp_debug_state);
}

double read_s32(int b) {
    return rt::buffer_read(b, rt::buffer_s32);
}

std::string read_string(int b) {
    return rt::buffer_read_string(b);
}

bool is_game_name(const std::string& name) {
    return g_dp_hub_gameName && *g_dp_hub_gameName == name;
}

void considering(const dp_link_ref& link, int b) {
    const std::string url = read_string(b);
    const double port = read_s32(b);
    if (!dp_net_read_ok(b)) return;
    if (state_traces()) trace("Considering " + url + ":" + rt::string(port) + "...");
    dp_hub_holepunch(url, port, link->socket);
}

void counts(const dp_link_ref& link, int b) {
    const double total = rt::buffer_read(b, rt::buffer_u32);
    const double seeking = rt::buffer_read(b, rt::buffer_u32);
    if (!dp_net_read_ok(b)) return;
    g_dp_hub_players_total = total;
    g_dp_hub_players_seeking = seeking;
    dp_message_begin(g_dp_out, msg_hub_counts);
    rt::buffer_write(g_dp_out, rt::buffer_bool, g_dp_lobby_isActive ? 0 : 1);
    dp_link_send(link, g_dp_out);
}

// The title within dp_hub_title_max bytes, never ending inside a character.
std::string cut_title(const std::string& title) {
    if (title.size() <= dp_hub_title_max) return title;
    std::size_t n = dp_hub_title_max;
    while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
    return title.substr(0, n);
}

void entry(const dp_link_ref& link, int b) {
    const double uid = read_s32(b);
    const std::string title = read_string(b);
    const std::string url = read_string(b);
    const double port = read_s32(b);
    if (!dp_net_read_ok(b)) return;
    // A listed game's address is a dotted quad or a host name; anything longer is no address,
    // and a title is shown on one line. A list of the most entries stays small either way.
    if (url.size() > dp_hub_url_max) {
        if (rt::truthy(g_dp_debug_warnings)) trace("Dropped a hub entry with no address");
        return;
    }
    if (g_dp_hub_entries.size() >= dp_hub_entries_max) {
        if (rt::truthy(g_dp_debug_warnings)) trace("Dropped a hub entry past the list's limit");
        return;
    }
    const dp_hub_link_ref e =
        dp_hub_link_create(uid, cut_title(title), url, port, link->socket);
    g_dp_hub_entries.push_back(e);
    dp_hub_link_ping(*e);
}

void host_reply(const dp_link_ref& link, int b) {
    const std::string name = read_string(b);
    const bool ok = rt::buffer_read(b, rt::buffer_bool) > 0.5;
    if (!dp_net_read_ok(b) || !is_game_name(name)) return;
    if (!ok) {
        if (state_traces()) trace("Can't host a game: " + name);
        return;
    }
    // A reply that came twice must not open a second lobby over the first.
    if (g_dp_lobby_isActive) return;
    dp___hostConf();
    g_dp_net_server_socket = link->socket;
    g_dp_net_password = name;
}

void withdrawal(int b) {
    const double uid = read_s32(b);
    if (!dp_net_read_ok(b)) return;
    for (auto it = g_dp_hub_entries.begin(); it != g_dp_hub_entries.end(); ++it) {
        if (rt::eq((*it)->uid, uid)) {
            g_dp_hub_entries.erase(it);
            return;
        }
    }
}

void join_reply(const dp_link_ref& link, int b) {
    const std::string name = read_string(b);
    const bool ok = rt::buffer_read(b, rt::buffer_bool) > 0.5;
    if (!dp_net_read_ok(b) || !is_game_name(name)) return;
    if (!ok) {
        if (state_traces()) trace("Can't find a game: " + name);
        return;
    }
    const double uid = read_s32(b);
    const std::string url = read_string(b);
    const double port = read_s32(b);
    if (!dp_net_read_ok(b)) return;
    // One game at a time: a reply that came twice, or one while we are in a lobby, would make
    // a second server link beside the first.
    if (g_dp_lobby_isActive || g_dp_net_server_link) return;
    const dp_link_ref l = dp_link_create(link->socket, url, port);
    l->connecting = true;
    dp_hub_holepunchExt(uid, url, port);
    g_dp_net_password = name;
    dp_net_packet__auth(g_dp_out, -1);
    if (!dp_link_send(l, g_dp_out)) {
        dp_link_destroy(l, false);
        if (state_traces()) trace("Can't join a game: " + name);
        return;
    }
    g_dp_net_server_link = l;
    g_dp_net_is_server = false;
    g_dp_net_current_list.push_back(l);
}

void punch(const dp_link_ref& link, int b) {
    const double uid = read_s32(b);
    const std::string url = read_string(b);
    const double port = read_s32(b);
    const std::string tag = read_string(b);
    if (!dp_net_read_ok(b)) return;
    dp_hub_holepunchExt(uid, url, port);
    dp_message_begin(g_dp_out, msg_hub_punch);
    rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
    rt::buffer_write(g_dp_out, rt::buffer_string, url);
    rt::buffer_write(g_dp_out, rt::buffer_u32, port);
    rt::buffer_write(g_dp_out, rt::buffer_string, tag);
    dp_link_send(link, g_dp_out);
}

}  // namespace

void dp_hub_welcome(const dp_link_ref& link, int b) {
    // Only the answer to our own hub join: a game server has no say in what our link is, even
    // one at the hub's address.
    if (g_dp_hub_is_active || link != g_dp_net_server_link || !dp_hub_asked(link)) return;
    if (!dp_link_is(*link, link->socket, rt::network_resolve(g_dp_hub_url), g_dp_hub_port)) return;
    const double uid = read_s32(b);
    if (!dp_net_read_ok(b)) return;
    link->uid = dp_hub_link_uid;
    g_dp_hub_link = link;
    dp_link_list_remove(g_dp_net_current_list, link);
    g_dp_net_server_link = nullptr;
    g_dp_hub_localUID = uid;
    g_dp_hub_is_active = true;
    if (dp_funcValid(g_dp_hub_on_start)) g_dp_hub_on_start();
    dp_hub_refresh_entries();
}

void dp_hub_handle(const dp_link_ref& link, int b) {
    const int type = static_cast<int>(rt::buffer_read(b, rt::buffer_u8));
    if (!dp_net_read_ok(b)) return;
    switch (type) {
        case msg_hub_considering: considering(link, b); return;
        case msg_hub_motd: {
            const std::string text = read_string(b);
            if (!dp_net_read_ok(b)) return;
            g_dp_hub_motd = text;
            if (state_traces()) trace("MOTD set to " + g_dp_hub_motd);
            return;
        }
        case msg_hub_counts: counts(link, b); return;
        case msg_hub_clear:
            g_dp_hub_refreshingEntries = false;
            g_dp_hub_entries.clear();
            return;
        case msg_hub_entry: entry(link, b); return;
        case msg_hub_host_private: host_reply(link, b); return;
        case msg_hub_host_stop: withdrawal(b); return;
        case msg_hub_join_private: join_reply(link, b); return;
        case msg_hub_punch: punch(link, b); return;
        default:
            if (rt::truthy(g_dp_debug_warnings)) trace("Unknown hub packet type: " + rt::string(type));
            return;
    }
}

void dp_hub_probe_reply(const dp_link& link, int b) {
    const double taken = rt::buffer_read(b, rt::buffer_u8);
    const double total = rt::buffer_read(b, rt::buffer_u8);
    if (!dp_net_read_ok(b) || !g_dp_hub_is_active) return;
    for (const dp_hub_link_ref& e : g_dp_hub_entries) {
        if (e->url != link.url || !rt::eq(e->port, link.port)) continue;
        if (e->probe_pending) {
            e->rtt = std::floor(dp_getTimer() - e->probe_start);
            e->probe_start = 0;
            e->probe_pending = false;
            e->slots_taken = taken;
            e->slots_total = total;
        }
        return;
    }
}

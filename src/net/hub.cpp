// The hub client's operations: connecting and closing, the game list and its probes, hosting
// and joining through the hub, hole punches, and the list's getters.
#include "net/hub.h"

#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/adapter.h"
#include "net/codec.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/match.h"
#include "net/messages.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

std::optional<int> hub_socket() {
    return g_dp_hub_link ? g_dp_hub_link->socket : std::nullopt;
}

void send_to_hub() {
    if (g_dp_hub_link) dp_link_send(g_dp_hub_link, g_dp_out);
}

dp_hub_link_ref entry_at(double index) {
    if (!(index >= 0) || index >= static_cast<double>(g_dp_hub_entries.size())) return nullptr;
    return g_dp_hub_entries[static_cast<std::size_t>(index)];
}

}  // namespace

dp_hub_link_ref dp_hub_link_create(double uid, const std::string& title, const std::string& url,
                                   double port, std::optional<int> socket) {
    auto entry = std::make_shared<dp_hub_link>();
    dp_hub_link_new(*entry, uid, title, url, port, socket);
    return entry;
}

void dp_hub_link_new(dp_hub_link& e, double uid, const std::string& title, const std::string& url,
                     double port, std::optional<int> socket) {
    e.slots_total = 0;
    e.slots_taken = 0;
    e.probe_start = 0;
    e.probe_pending = false;
    e.rtt = 0;
    e.uid = uid;
    e.title = title;
    e.url = url;
    e.port = port;
    e.socket = socket;
}

namespace {

// The server link this machine opened to ask the hub for its list; only on it is a hub's
// welcome taken. A game hosted at the hub's address is no hub.
std::weak_ptr<dp_link> g_asked;

}  // namespace

bool dp_join_hub() {
    dp_reset();
    g_dp_net_password = "";
    if (!dp_net_join(g_dp_hub_url, static_cast<int>(g_dp_hub_port))) return false;
    g_asked = g_dp_net_server_link;
    return true;
}

bool dp_hub_asked(const dp_link_ref& link) {
    return link && g_asked.lock() == link;
}

void dp_hub_init() {
    g_dp_hub_entries.clear();
    g_dp_hub_holepunched.clear();
}

void dp_hub_reset() {
    if (g_dp_hub_is_active) dp_hub_close();
}

void dp_hub_close() {
    g_dp_hub_is_active = false;
    if (const dp_link_ref hub = g_dp_hub_link) {
        if (!hub->destroyed) dp_link_destroy(hub, true);
        // The lobby or the match we host or joined through the hub goes on over its socket.
        if (!g_dp_lobby_isActive && !g_dp_flow_is_active && hub->socket && g_dp_adapter) {
            dp_net_platformadapter_destroySocket(*g_dp_adapter, *hub->socket);
        }
        g_dp_hub_link = nullptr;
    }
    g_dp_hub_players_total = 0;
    g_dp_hub_players_seeking = 0;
    g_dp_hub_entries.clear();
    g_dp_hub_holepunched.clear();
    g_dp_hub_motd = "";
    g_dp_hub_localUID = 0;
}

void dp_hub_update() {
    if (g_dp_hub_is_active && g_dp_hub_link) dp_link_update(g_dp_hub_link);
}

void dp_hub_holepunch(const std::string& url, double port, std::optional<int> socket) {
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
    rt::buffer_write(g_dp_out, rt::buffer_u8, msg_holepunch);
    if (!socket || !g_dp_adapter) return;
    // Fire and forget: a punch that does not arrive is as good as one that does not exist.
    dp_net_platformadapter_send(*g_dp_adapter, *socket, url, port, g_dp_out,
                                rt::buffer_tell(g_dp_out));
}

void dp_hub_holepunchExt(double uid, const std::string& url, double port) {
    if (g_dp_hub_holepunched.count(uid)) return;
    dp_hub_holepunch(url, port, hub_socket());
    if (g_dp_hub_holepunched.size() < dp_hub_holepunched_max) g_dp_hub_holepunched.insert(uid);
}

void dp_hub_link_ping(dp_hub_link& entry) {
    entry.probe_start = dp_getTimer();
    entry.probe_pending = true;
    entry.rtt = 0;
    dp_hub_holepunchExt(entry.uid, entry.url, entry.port);
    // A throw-away link: the probe goes out once and the answer comes to a fresh link.
    const dp_link_ref probe = dp_link_create(entry.socket, entry.url, entry.port);
    dp_net_packet__auth(g_dp_out, -2);
    dp_link_send(probe, g_dp_out);
    dp_link_destroy(probe, false);
}

void dp_hub_ping_entries() {
    const std::size_t n = g_dp_hub_entries.size();
    for (std::size_t i = 0; i < n && i < g_dp_hub_entries.size(); ++i) {
        const dp_hub_link_ref e = g_dp_hub_entries[i];
        dp_hub_link_ping(*e);
    }
}

void dp_hub_refresh_entries() {
    dp_message_begin(g_dp_out, msg_hub_refresh);
    rt::buffer_write(g_dp_out, rt::buffer_s32, g_dp_hub_localUID);
    send_to_hub();
    g_dp_hub_refreshingEntries = true;
}

bool dp_hub_is_loading_entries() {
    return g_dp_hub_refreshingEntries;
}

void dp_hub_host_public(const std::string& title) {
    // One lobby at a time: hosting again from inside one would stack a second host player.
    if (g_dp_lobby_isActive) return;
    dp___hostConf();
    g_dp_net_password = "";
    g_dp_net_server_socket = hub_socket();
    dp_message_begin(g_dp_out, msg_hub_host_public);
    rt::buffer_write(g_dp_out, rt::buffer_string, title);
    send_to_hub();
}

void dp_hub_host_private(const std::string& name) {
    g_dp_hub_gameName = name;
    dp_message_begin(g_dp_out, msg_hub_host_private);
    rt::buffer_write(g_dp_out, rt::buffer_string, name);
    send_to_hub();
}

void dp_hub_host_stop() {
    dp_message_begin(g_dp_out, msg_hub_host_stop);
    send_to_hub();
}

void dp_hub_join_private(const std::string& name) {
    g_dp_hub_gameName = name;
    dp_message_begin(g_dp_out, msg_hub_join_private);
    rt::buffer_write(g_dp_out, rt::buffer_string, name);
    send_to_hub();
}

bool dp_hub_join_public(double index) {
    const dp_hub_link_ref e = entry_at(index);
    // One game at a time: a second server link would sit beside the first in the current
    // links, sent every message of the lobby.
    if (!e || g_dp_lobby_isActive || g_dp_net_server_link) return false;
    const dp_link_ref l = dp_link_create(e->socket, e->url, e->port);
    l->connecting = true;
    dp_hub_holepunchExt(e->uid, e->url, e->port);
    dp_net_packet__auth(g_dp_out, -1);
    if (!dp_link_send(l, g_dp_out)) {
        dp_link_destroy(l, false);
        return false;
    }
    g_dp_net_server_link = l;
    g_dp_net_is_server = false;
    g_dp_net_current_list.push_back(l);
    return true;
}

double dp_hub_get_entry_count() {
    return static_cast<double>(g_dp_hub_entries.size());
}

double dp_hub_get_entry_uid(double index) {
    const dp_hub_link_ref e = entry_at(index);
    return e ? e->uid : 0;
}

std::optional<std::string> dp_hub_get_entry_title(double index) {
    const dp_hub_link_ref e = entry_at(index);
    if (!e) return std::nullopt;
    return e->title;
}

std::string dp_hub_get_entry_url(double index) {
    const dp_hub_link_ref e = entry_at(index);
    return e ? e->url : std::string();
}

double dp_hub_get_entry_port(double index) {
    const dp_hub_link_ref e = entry_at(index);
    return e ? e->port : 0;
}

double dp_hub_get_entry_rtt(double index) {
    const dp_hub_link_ref e = entry_at(index);
    return e ? e->rtt : 0;
}

double dp_hub_get_entry_slots_taken(double index) {
    const dp_hub_link_ref e = entry_at(index);
    return e ? e->slots_taken : 0;
}

double dp_hub_get_entry_slots_total(double index) {
    const dp_hub_link_ref e = entry_at(index);
    return e ? e->slots_total : 0;
}

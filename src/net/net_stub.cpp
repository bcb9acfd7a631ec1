// The least of the link layer: the host's socket, and the lobby as seen from one machine.
#include <algorithm>
#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/net_hooks.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/network.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

constexpr int msg_slot_release = 201;

// Emptying the optional after the destroy makes a second call do nothing, so dp_net_reset,
// dp_net_host and the restart handler can each call it without checking first.
void close_server_socket() {
    if (g_dp_net_server_socket) rt::network_destroy(*g_dp_net_server_socket);
    g_dp_net_server_socket.reset();
}

// Message 201 in the shared output buffer: the slot released.
void write_slot_release(double slot) {
    dp_message_begin(g_dp_out, msg_slot_release);
    // The slot arrives as a double and is truncated here just as it is for the table index in
    // dp_lobby_slot_release, so a slot of 2.7 names slot 2 in both places.
    rt::buffer_write(g_dp_out, rt::buffer_u8, std::trunc(slot));
}

}  // namespace

void dp_lobby_init() {}

// Only forgets the links: unlike dp_net_reset it marks none as destroyed and leaves the host's
// socket alone.
void dp_net_init() {
    g_dp_net_current_list.clear();
    g_dp_net_queue_list.clear();
}

void dp_hub_init() {}

void dp_lobby_open() {
    g_dp_lobby_isActive = true;
    // The callback runs after the flag is set, so game code called from it already finds the lobby
    // active.
    if (dp_funcValid(g_dp_lobby_on_start)) g_dp_lobby_on_start();
}

// Online, the links are destroyed and the list emptied before dp_net_reset walks that same list,
// so no link is destroyed twice. Offline, only the lobby flags and the local uid are put back.
void dp_lobby_close() {
    if (g_dp_net_is_online) {
        for (const dp_link_ref& l : g_dp_net_current_list) dp_link_destroy(l, true);
        g_dp_net_current_list.clear();
        dp_net_reset();
        dp_player_reset();
    }
    g_dp_lobby_isActive = false;
    g_dp_lobby_isLocked = false;
    g_dp_local_uid = 0;
}

void dp_lobby_reset() {
    if (g_dp_lobby_isActive) dp_lobby_close();
    g_dp_lobby_autoInputDelayDisabled = false;
}

void dp_net_reset() {
    g_dp_net_password = "";
    g_dp_net_server_link = nullptr;
    close_server_socket();
    g_dp_net_server_port = -1;
    g_dp_net_is_server = false;
    // Current links are closed with notice and queued ones without.
    for (const dp_link_ref& l : g_dp_net_current_list) dp_link_destroy(l, true);
    g_dp_net_current_list.clear();
    for (const dp_link_ref& l : g_dp_net_queue_list) dp_link_destroy(l, false);
    g_dp_net_queue_list.clear();
}

void dp_hub_reset() {
    if (g_dp_hub_is_active) dp_hub_close();
}

void dp_hub_close() {
    g_dp_hub_is_active = false;
}

// A client changes nothing in its own table: it only sends the request to the server link. The
// host, or a machine offline, destroys the player itself, and the host then tells its current
// links. The result is 0 on every path.
double dp_lobby_slot_release(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    const bool client = g_dp_net_is_online && !g_dp_net_is_server;
    if (client) {
        if (g_dp_net_server_link) {
            write_slot_release(slot);
            dp_link_send(g_dp_net_server_link, g_dp_out, rt::buffer_tell(g_dp_out));
        }
        return 0;
    }
    if (!p) return 0;
    dp_player_destroy(*p);
    // The entry is set to null rather than erased, so the slots after it keep their numbers.
    g_dp_player_list[static_cast<size_t>(std::trunc(slot))] = nullptr;
    if (g_dp_net_is_server) {
        write_slot_release(slot);
        dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    }
    return 0;
}

// Works only on the host and outside a match. The value is held to 1 to 255: 0 becomes 1 and 300
// becomes 255. False also means that the delay was already that value, and then the automatic
// delay stays enabled.
bool dp_lobby_set_input_delay(double frames) {
    if (g_dp_flow_is_active || !g_dp_net_is_server) return false;
    const double d = rt::clamp(frames, 1, 255);
    if (rt::eq(d, g_dp_flow_delay)) return false;
    g_dp_lobby_autoInputDelayDisabled = true;
    g_dp_flow_delay = d;
    return true;
}

bool dp_net_host(int port) {
    const int socket = rt::network_create_socket_ext(rt::network_socket_udp, port);
    if (socket < 0) {
        trace("Couldn't bind server to port " + rt::string(port));
        return false;
    }
    // The earlier socket is closed only once the new one is bound, so a failed bind leaves it and
    // its port as they were.
    close_server_socket();
    g_dp_net_server_socket = socket;
    g_dp_net_server_port = port;
    trace("Listening on port " + rt::string(port));
    return true;
}

bool dp_net_join(const std::string&, int) {
    // Joining needs the link layer proper.
    trace("Failed to connect.");
    return false;
}

int dp_net_current_send(int buffer, int size) {
    int n = 0;
    for (const dp_link_ref& l : g_dp_net_current_list) {
        if (dp_link_send(l, buffer, size)) ++n;
    }
    return n;
}

// Null entries are passed over and the first match wins.
dp_link_ref dp_link_list_findUID(const std::vector<dp_link_ref>& list, double uid) {
    for (const dp_link_ref& l : list) {
        if (l && rt::eq(l->uid, uid)) return l;
    }
    return nullptr;
}

// Takes out every occurrence of the link, and does nothing when it is absent. The link itself is
// not closed.
void dp_link_list_remove(std::vector<dp_link_ref>& list, const dp_link_ref& link) {
    list.erase(std::remove(list.begin(), list.end(), link), list.end());
}

bool dp_link_send(const dp_link_ref& link, int, int) {
    // No transport yet: nothing leaves this machine.
    return link && !link->destroyed;
}

// Only marks the link and leaves the lists untouched, which is why callers may call it while
// looping over one and clear it afterwards.
void dp_link_destroy(const dp_link_ref& link, bool) {
    if (link) link->destroyed = true;
}

bool dp_net_packet__state_read(const dp_link& link, int buffer, int end) {
    const int size = rt::buffer_get_size(buffer);
    // A negative end, or one past the buffer, falls back to the buffer's size: with 40 bytes, -1
    // and 60 both give 40, while 25 stays 25.
    const int stop = end < 0 || end > size ? size : end;
    if (stop - rt::buffer_tell(buffer) < 1) return false;
    const double slot = rt::buffer_read(buffer, rt::buffer_u8);
    const dp_player_ref p = dp_player_at(slot);
    // A machine may add states only to its own players' queues, so the slot's uid must match the
    // link's.
    if (!p || !rt::eq(p->uid, link.uid)) return false;
    const dp_state_ref s = dp_state_create();
    // The state is queued only after it was read whole; a failed read destroys it, and the queue
    // never holds a partial one.
    if (!dp_state_read(*s, buffer, stop)) {
        dp_state_destroy(*s);
        trace("Refused a malformed state for P" + rt::string(slot));
        return false;
    }
    p->stateQueue.push_back(s);
    if (rt::truthy(g_dp_debug_frames)) {
        trace("Got state for P" + rt::string(slot) + ", now at " +
              rt::string(static_cast<double>(p->stateQueue.size())));
    }
    return true;
}

void dp_net_install() {
    // A game restart closes the host's socket with every other socket of the runtime.
    static bool registered = false;
    // The static flag keeps a repeated call from registering the restart handler twice; filling
    // the hook table again merely writes the same entries.
    if (!registered) {
        registered = true;
        rt::on_game_restart([] {
            close_server_socket();
            g_dp_net_current_list.clear();
            g_dp_net_queue_list.clear();
        });
    }
    dp_net_hooks& h = g_dp_net_hooks;
    h.dp_lobby_init = dp_lobby_init;
    h.dp_net_init = dp_net_init;
    h.dp_hub_init = dp_hub_init;
    h.dp_lobby_reset = dp_lobby_reset;
    h.dp_net_reset = dp_net_reset;
    h.dp_hub_reset = dp_hub_reset;
    h.dp_hub_close = dp_hub_close;
    h.dp_lobby_open = dp_lobby_open;
    // The lambdas fit functions to the table's signatures, here by dropping the result.
    h.dp_lobby_slot_release = [](int slot) { dp_lobby_slot_release(slot); };
    h.dp_lobby_set_input_delay = [](double frames) { dp_lobby_set_input_delay(frames); };
    h.dp_net_host = dp_net_host;
    h.dp_net_join = dp_net_join;
    h.dp_net_current_send = dp_net_current_send;
    // Bound to the current links, so a link still in the admission queue is not found through this
    // hook.
    h.dp_link_list_findUID = [](double uid) {
        return dp_link_list_findUID(g_dp_net_current_list, uid);
    };
    h.dp_link_send = [](const dp_link_ref& l, int buffer, int size) {
        return dp_link_send(l, buffer, size);
    };
    h.dp_link_destroy = [](const dp_link_ref& l, bool notify) { dp_link_destroy(l, notify); };
    h.dp_link_list_remove = [](const dp_link_ref& l) {
        dp_link_list_remove(g_dp_net_current_list, l);
    };
    h.dp_link_get_times = [](const dp_link& l) { return dp_link_times{l.rtt, l.mtt, l.att}; };
    h.dp_link_get_connecting = [](const dp_link& l) { return l.connecting; };
}

// The peer mesh: in a match every machine sends its inputs to every other, so each client
// keeps a direct link to each other client beside its link to the server. Over datagrams all
// of a client's links share its one socket; over streams each client listens for the machines
// that join after it, and connects to those that were there before.
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/adapter.h"
#include "net/dispatch.h"
#include "net/lobby_online.h"
#include "net/link_io.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// A hello that has had no answer goes again this often.
constexpr double kHelloRetryMs = 500;
// Where a peer is comes from the server's word, and a hostile server could name any address:
// this machine says at most dp_net_hellos_unanswered hellos (or, over streams, connection
// attempts) to an address that has sent it nothing, however often it is named, and then one
// every dp_net_hello_pace_ms at most, for as long as a peer there has a link (a path that a
// router, a firewall or a flaky link closed for longer than the first hellos took opens
// again); it keeps count of at most this many such addresses.
constexpr std::size_t kAddressesUnanswered = 256;

struct Unanswered {
    int said = 0;     // up to dp_net_hellos_unanswered
    double last = 0;  // when the last one went
};
std::map<std::string, Unanswered> g_unanswered;

std::string address_of(const dp_link& l) {
    return l.url + ":" + rt::string(l.port);
}

// A trip-time message of the peer's was taken: a hello answer, or any lone datagram from its
// address, anyone can send, and shows nothing.
bool answered(const dp_link& l) {
    return l.trip_heard;
}

}  // namespace

// Counts one more hello to the link's address; false when it has had its share unanswered, or
// its next one is not due yet.
bool dp_net_mesh_may_greet(const dp_link& l) {
    const std::string key = address_of(l);
    if (answered(l)) {
        g_unanswered.erase(key);
        return true;
    }
    auto it = g_unanswered.find(key);
    if (it == g_unanswered.end()) {
        if (g_unanswered.size() >= kAddressesUnanswered) return false;
        it = g_unanswered.emplace(key, Unanswered{}).first;
    }
    Unanswered& u = it->second;
    const double now = dp_getTimer();
    if (u.said >= dp_net_hellos_unanswered && now - u.last < dp_net_hello_pace_ms) return false;
    if (u.said < dp_net_hellos_unanswered) ++u.said;
    u.last = now;
    return true;
}

namespace {

// A peer the server names may take a link when it is neither this machine nor the server,
// has none yet, and there is a slot of the table left for it: at most one peer per slot
// besides this machine's. The server names a newcomer before it gives it a slot, so the
// name need not be in the table yet; the table is counted at the lobby's largest size, since
// the server sends a newcomer its peers before the table's size.
bool may_add_peer(double uid) {
    if (rt::eq(uid, g_dp_local_uid) || dp_link_list_findUID(g_dp_net_current_list, uid)) return false;
    if (g_dp_net_server_link && rt::eq(uid, g_dp_net_server_link->uid)) return false;
    std::size_t peers = 0;
    for (const dp_link_ref& l : g_dp_net_current_list) peers += l != g_dp_net_server_link;
    const double slots =
        std::max(static_cast<double>(g_dp_player_list.size()), g_dp_lobby_slot_count_max);
    return static_cast<double>(peers) + 1 < slots;
}
// Over streams, the ports a client tries for its listening socket: from the server's port
// upward, past 65534 from 1000 on, this many at the most.
constexpr int kPortTries = 64530;
constexpr int kPortWrap = 65535;
constexpr int kPortRestart = 1000;

// A listening socket for the machines that join after this one; its port, or none.
std::optional<int> open_listening_port() {
    if (g_dp_net_server_socket) return static_cast<int>(g_dp_net_server_port);
    if (!g_dp_adapter || !g_dp_net_server_link) return std::nullopt;
    int port = static_cast<int>(g_dp_net_server_link->port);
    for (int tries = 1; tries < kPortTries; ++tries) {
        if (const auto s = dp_net_platformadapter_host(*g_dp_adapter, port, dp_net_max_clients)) {
            g_dp_net_server_socket = s;
            g_dp_net_server_port = port;
            return port;
        }
        if (++port >= kPortWrap) port = kPortRestart;
    }
    return std::nullopt;
}

}  // namespace

void dp_net_peer_announce_handle(dp_msg_reader& in) {
    const double uid = in.s32();
    const std::string url = in.string();
    const double port = in.u32();
    const std::string alias = in.alias();
    const bool starts = in.boolean();
    if (!in.ok() || !g_dp_net_server_link) return;
    // One link per machine: a second announcement of the same uid is not a second peer.
    if (!may_add_peer(uid)) return;
    const dp_link_ref peer = dp_link_create(g_dp_net_server_link->socket, url, port);
    peer->uid = uid;
    peer->alias = alias;
    g_dp_net_current_list.push_back(peer);
    // The hello opens the path through address translators; its answer starts the exchange
    // of trip times from the end whose start flag is set.
    dp_net_packet__code(g_dp_out, msg_udp_hi);
    peer->hello_time = dp_getTimer();
    const bool sent = dp_net_mesh_may_greet(*peer) && dp_link_sendRaw(*peer, g_dp_out);
    if (rt::truthy(g_dp_debug_state)) {
        trace((sent ? "Connecting to " : "Couldn't connect to ") + dp_link_print(*peer));
    }
    peer->start_flag = starts;
    if (dp_funcValid(g_dp_lobby_on_arrival)) g_dp_lobby_on_arrival(uid);
}

// A hello is one datagram: lost, it would leave the pair without its trip-time exchange (the
// end with the start flag waits for a hello that never comes) and the peer with no reason to
// ask for the frames it missed. So each end says it again until a trip-time message of the
// peer's has been taken on the link: the exchange runs both ways. Nothing less is enough: our
// answer to the peer's hello may be what was lost, our first hello may have come before the
// server introduced us there, been refused, and a machine of the base protocol with the start
// flag says its own hello once and then waits; and a hello answer, which anyone can send from
// the peer's address, would stop our hellos for good. A machine of the base protocol alone
// says each hello once.
//
// Their bound is the address's (dp_net_mesh_may_greet), not the link's budget of unasked bytes:
// the requests a link sends in a silence spend that within minutes, and the path between two
// joiners may be closed longer; the hellos go on, at their pace, while the server keeps the peer.
void dp_net_mesh_update() {
    if (g_dp_use_tcp || !dp_net_says_again_while_unanswered()) return;
    if (g_dp_net_is_server || !g_dp_net_is_online) return;
    const double now = dp_getTimer();
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (l == g_dp_net_server_link || l->destroyed || !l->socket) continue;
        if (answered(*l)) continue;
        if (now - l->hello_time < kHelloRetryMs) continue;
        l->hello_time = now;
        if (!dp_net_mesh_may_greet(*l)) continue;
        dp_net_packet__code(g_dp_out, msg_udp_hi);
        dp_link_sendRaw(*l, g_dp_out);
    }
}

void dp_net_peer_wait_handle(const dp_link_ref& server, dp_msg_reader& in) {
    const double uid = in.s32();
    if (!in.ok() || !g_dp_use_tcp) return;
    // One record per machine: a wait said again, or for this machine itself, adds none.
    if (!may_add_peer(uid)) return;
    const bool had_socket = g_dp_net_server_socket.has_value();
    const std::optional<int> port = open_listening_port();
    if (!port) {
        if (rt::truthy(g_dp_debug_state)) {
            trace("Can't wait for u" + rt::string(uid) + " - got no ports.");
        }
        return;
    }
    if (!had_socket && rt::truthy(g_dp_debug_state)) {
        trace("Waiting for u" + rt::string(uid) + " on port " + rt::string(*port));
    }
    // The newcomer's connection takes this record's place when it names itself (admission).
    const dp_link_ref placeholder = dp_link_create();
    placeholder->uid = uid;
    g_dp_net_current_list.push_back(placeholder);
    dp_message_begin(g_dp_out, msg_peer_port);
    rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
    rt::buffer_write(g_dp_out, rt::buffer_u32, *port);
    dp_link_send(server, g_dp_out, rt::buffer_tell(g_dp_out));
}

void dp_net_peer_connect_handle(dp_msg_reader& in) {
    const double uid = in.s32();
    const std::string url = in.string();
    const double port = in.u32();
    if (!in.ok() || !g_dp_adapter || !g_dp_use_tcp) return;
    // One link per machine, and a bounded number of attempts per address.
    if (!may_add_peer(uid)) return;
    dp_link target;
    target.url = url;
    target.port = port;
    if (!dp_net_mesh_may_greet(target)) return;
    const std::optional<int> socket = dp_net_platformadapter_join(*g_dp_adapter, url, port);
    const std::string where = url + ":" + rt::string(port);
    if (!socket) {
        if (rt::truthy(g_dp_debug_state)) trace("Couldn't connect to " + where);
        return;
    }
    // When the connection is made the entry sends msg_auth with this machine's uid on it.
    const dp_link_ref peer = dp_link_create(socket, url, port);
    peer->uid = uid;
    peer->connecting = true;
    if (rt::truthy(g_dp_debug_state)) trace("Connecting to " + where);
    g_dp_net_current_list.push_back(peer);
}

void dp_net_mesh_reset() {
    g_unanswered.clear();
}

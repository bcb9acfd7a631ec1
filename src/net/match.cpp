/*
 * Moves this machine between idle, lobby and running match. Hosting and joining both begin with
 * dp_reset, because what follows builds on an empty player table. dp_start then either starts the
 * flow here, when every player is local, or only sends the start request. The ways back differ in
 * reach: dp_flow_close ends the match alone, dp_session_end the lobby and the match, and dp_reset
 * the hub's state as well.
 */
#include "net/match.h"

#include <cmath>

#include "input/trace.h"
#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_leave.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "lockstep/random.h"
#include "net/hub.h"
#include "net/messages.h"
#include "net/net.h"
#include "net/protocol.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// Ports are whole numbers from 0 to 65535 on the wire and in the socket layer.
int port_number(double port) {
    // Negative numbers and NaN become -1, and anything above 65535 becomes 65536, also no valid
    // port. The bound is tested before the cast, since a huge double does not fit an int.
    if (!(port >= 0)) return -1;
    return port > 65535 ? 65536 : static_cast<int>(std::trunc(port));
}

// The running flow stops where it stands: a frozen game wakes, an awake one is left as it is.
void flow_stop() {
    // Done before the early return, so it also happens when no flow is running.
    dp_player_leave_clear();
    if (!g_dp_flow_is_active) return;
    dp_flow_activateGame();
    g_dp_flow_is_active = false;
}

}  // namespace

bool dp_host(double port, const std::string& password) {
    dp_reset();
    if (port >= 0) {
        // On failure only the reset has taken place: no host role, no player, no new password.
        if (!dp_net_host(port_number(port))) return false;
        g_dp_net_password = password;
    }
    dp___hostConf();
    return true;
}

void dp___hostConf() {
    g_dp_net_is_server = true;
    g_dp_flow_delay = 3;
    g_dp_uid_next = 1;
    // The counter is set back just before, so the host draws uid 1 in every new lobby.
    g_dp_local_uid = dp_uid_create();
    const dp_player_ref p = dp_player_create();
    p->uid = g_dp_local_uid;
    p->alias = g_dp_player_local_alias;
    // The hosting operation emptied the table before, so the host's player takes slot 0.
    g_dp_player_list.push_back(p);
    // The table grows behind the host's player. Were it resized to, say, 4 slots first, the push
    // would put the host in slot 4.
    dp_player_set_count(g_dp_lobby_slot_count_default);
    // Last, because opening runs the game's start callback, which should find the host and the
    // slots in place.
    dp_lobby_open();
}

bool dp_join(const std::string& address, double port, const std::string& password) {
    dp_reset();
    g_dp_net_password = password;
    return dp_net_join(address, port_number(port));
}

bool dp_start() {
    const double n = dp_player_count_total();
    bool remote = false;
    const bool refuse_empty = !g_dp_lobby_allow_empty_slots;
    for (double i = 0; i < n; ++i) {
        if (refuse_empty && dp_player_is_empty(i)) {
            if (rt::truthy(g_dp_debug_state)) {
                trace("Can't start - slot #" + rt::string(i) + " is empty.");
            }
            return false;
        }
        if (dp_player_is_remote(i)) remote = true;
    }
    if (remote) {
        // With a remote player present only the server may start, and true then means that the
        // request went out, not that the flow runs.
        if (!g_dp_net_is_server) return false;
        g_dp_net_server_start_offset = rt::current_time() - g_dp_timeOffset;
        dp_net_packet__code(g_dp_out, msg_start_request);
        dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
        if (rt::truthy(g_dp_debug_state)) trace("Sent start-packets.");
        dp_hub_close();
        return true;
    }
    g_dp_flow_delay = 0;
    dp_randomize();
    // A lobby hosted on a port but with no remote player comes this way too and plays on as a
    // local match.
    g_dp_net_is_online = false;
    if (rt::truthy(g_dp_debug_state)) trace("Starting in local mode.");
    if (g_dp_hub_is_active) dp_hub_close();
    dp_flow_start();
    return true;
}

bool dp_flow_close() {
    if (!g_dp_flow_is_active) return false;
    if (!dp_get_is_server()) return false;
    dp_net_packet__code(g_dp_out, msg_flow_end);
    dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    dp_flow_closeInner();
    return true;
}

void dp_reset() {
    g_dp_local_uid = 0;
    dp_player_leave_clear();
    dp_player_reset();
    // This has to precede the clearing of g_dp_net_is_online: dp_lobby_close drops the links only
    // while that flag is set. With the hub active it leaves the flag set, so it is cleared here in
    // any case.
    dp_lobby_reset();
    g_dp_net_is_online = false;
    dp_net_reset();
    dp_hub_reset();
    g_dp_flow_delay = 0;
    flow_stop();
}

void dp_session_end(const std::string& key, const std::string& url, double port) {
    if (rt::truthy(g_dp_debug_state)) trace("The session is over: " + key);
    if (dp_funcValid(g_dp_lobby_on_error)) g_dp_lobby_on_error(key, url, port);
    dp_lobby_close();
    // Closing the lobby does not touch the flow, so a match under way would otherwise stay active
    // without its players.
    flow_stop();
}

void dp_reset_wrap(void (*reload_profile)()) {
    // Asked before the reset, which takes the machine offline.
    if (dp_get_is_online() && reload_profile) reload_profile();
    dp_reset();
}

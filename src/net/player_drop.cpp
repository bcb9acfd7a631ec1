// The server's kick, and its letting go of a lobby member gone silent or whose link it closed.
// A kicked player that is the only one of its machine takes the machine with it: the machine
// is told why, its link is closed and the other peers learn that it left. The slot is
// released in every case. A joiner in the lobby watches its host the same way.
#include <cmath>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "net/hearing.h"
#include "net/let_go.h"
#include "net/link.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/lobby.h"
#include "net/match.h"
#include "net/messages.h"
#include "net/net.h"
#include "net/protocol.h"
#include "net/silence.h"
#include "net/start.h"
#include "input/trace.h"
#include "runtime/strings.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// The machine of the link leaves the lobby: the game hears of it, the machine is told why
// (unless this machine closed its link already: then it hears nothing more of us), its link
// goes, and the others learn that it left.
void send_away(const dp_link_ref& link) {
    const double uid = link->uid;
    if (dp_funcValid(g_dp_lobby_on_departure)) g_dp_lobby_on_departure(uid);
    dp_net_let_go(link);
}

// Every slot of the machine is released, and every machine told.
void release_slots(double uid) {
    for (size_t s = 0; s < g_dp_player_list.size(); ++s) {
        const dp_player_ref p = g_dp_player_list[s];
        if (p && rt::eq(p->uid, uid)) dp_lobby_slot_release(static_cast<double>(s));
    }
}

void tell_left(double uid) {
    dp_message_begin(g_dp_out, msg_player_left);
    rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
    dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
}

// A joiner's host is watched in the lobby as in a match: the trip-time exchange keeps the link
// busy, so a silence means the host is gone (its program killed, its network down, or it let
// this machine go without a word that arrived).
void watch_host(double now) {
    const dp_link_ref server = g_dp_net_server_link;
    if (!server || server->connecting || !g_dp_lobby_isActive || !dp_net_gone(*server, now)) return;
    if (rt::truthy(g_dp_debug_state)) trace(dp_link_print(*server) + " has been silent for too long.");
    dp_session_end("connection_timeout", server->url, server->port);
}

}  // namespace

bool dp_player_drop(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p) return false;
    if (!dp_get_is_server()) return false;
    const double uid = p->uid;
    if (!rt::eq(uid, g_dp_local_uid) && rt::eq(dp_player_count_uid(uid), 1)) {
        if (const dp_link_ref link = dp_link_list_findUID(g_dp_net_current_list, uid)) send_away(link);
        tell_left(uid);
    }
    dp_lobby_slot_release(std::trunc(slot));
    return true;
}

void dp_net_lobby_silence_update(double now) {
    if (!g_dp_net_is_online || g_dp_flow_is_active) return;
    if (!g_dp_net_is_server) {
        watch_host(now);
        return;
    }
    // The start's wait reads nothing; its silence is the start's to judge.
    if (dp_net_start_is_pending()) return;
    for (const dp_link_ref& link : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (!dp_net_gone(*link, now)) continue;
        const double uid = link->uid;
        if (rt::truthy(g_dp_debug_state)) {
            trace(dp_link_print(*link) +
                  (link->destroyed ? " was closed: it leaves." : " has been silent for too long."));
        }
        send_away(link);
        tell_left(uid);
        release_slots(uid);
    }
}

void dp_net_lobby_member_left(const dp_link_ref& link) {
    const double uid = link->uid;
    if (dp_funcValid(g_dp_lobby_on_departure)) g_dp_lobby_on_departure(uid);
    dp_net_current_remove(link);
    tell_left(uid);
    release_slots(uid);
}

// The server's kick, and its letting go of a lobby member gone silent. A kicked player that
// is the only one of its machine takes the machine with it: the machine is told why, its link
// is closed and the other peers learn that it left. The slot is released in every case.
#include <cmath>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "net/link.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/lobby.h"
#include "net/messages.h"
#include "net/net.h"
#include "net/protocol.h"
#include "net/silence.h"
#include "net/start.h"
#include "input/trace.h"
#include "runtime/strings.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

bool dp_player_drop(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p) return false;
    if (!dp_get_is_server()) return false;
    const double uid = p->uid;
    if (!rt::eq(uid, g_dp_local_uid) && rt::eq(dp_player_count_uid(uid), 1)) {
        if (const dp_link_ref link = dp_link_list_findUID(g_dp_net_current_list, uid)) {
            if (dp_funcValid(g_dp_lobby_on_departure)) g_dp_lobby_on_departure(uid);
            dp_net_packet__error(g_dp_out, dp_error_dropped_by_host);
            dp_link_send(link, g_dp_out, rt::buffer_tell(g_dp_out));
            dp_link_destroy(link, false);
            dp_link_list_remove(g_dp_net_current_list, link);
        }
        dp_message_begin(g_dp_out, msg_player_left);
        rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
        dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    }
    dp_lobby_slot_release(std::trunc(slot));
    return true;
}

void dp_net_lobby_silence_update() {
    if (!g_dp_net_is_server || !g_dp_net_is_online || g_dp_flow_is_active) return;
    // The start's wait reads nothing; its silence is the start's to judge.
    if (dp_net_start_is_pending()) return;
    const double now = dp_getTimer();
    for (const dp_link_ref& link : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (link->destroyed || !(now - link->last_receive_time > dp_net_silence_limit)) continue;
        const double uid = link->uid;
        if (rt::truthy(g_dp_debug_state)) trace(dp_link_print(*link) + " has been silent for too long.");
        if (dp_funcValid(g_dp_lobby_on_departure)) g_dp_lobby_on_departure(uid);
        dp_link_destroy(link, false);
        dp_link_list_remove(g_dp_net_current_list, link);
        dp_message_begin(g_dp_out, msg_player_left);
        rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
        dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
        for (size_t s = 0; s < g_dp_player_list.size(); ++s) {
            const dp_player_ref p = g_dp_player_list[s];
            if (p && rt::eq(p->uid, uid)) dp_lobby_slot_release(static_cast<double>(s));
        }
    }
}

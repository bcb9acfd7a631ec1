// The server's kick. A kicked player that is the only one of its machine takes the machine
// with it: the machine is told why, its link is closed and the other peers learn that it
// left. The slot is released in every case.
#include <cmath>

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

// The server's kick. A kicked player that is the only one of its machine takes the machine
// with it: the machine is told why, its link is closed and the other peers learn that it
// left. The slot is released in every case.
#include <cmath>

#include "lockstep/globals.h"
#include "lockstep/net_hooks.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

constexpr int msg_error = 229;
constexpr int msg_player_left = 245;
constexpr int error_dropped_by_host = 236;

}  // namespace

bool dp_player_drop(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p) return false;
    if (!dp_get_is_server()) return false;
    const double uid = p->uid;
    if (!rt::eq(uid, g_dp_local_uid) && rt::eq(dp_player_count_uid(uid), 1)) {
        if (const std::shared_ptr<dp_link> link = dp_hook_link_find_uid(uid)) {
            if (dp_funcValid(g_dp_lobby_on_departure)) g_dp_lobby_on_departure(uid);
            dp_message_begin(g_dp_out, msg_error);
            rt::buffer_write(g_dp_out, rt::buffer_u8, error_dropped_by_host);
            dp_hook_link_send(link, g_dp_out, rt::buffer_tell(g_dp_out));
            dp_hook_link_destroy(link, false);
            dp_hook_link_list_remove(link);
        }
        dp_message_begin(g_dp_out, msg_player_left);
        rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
        dp_hook_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    }
    dp_hook_lobby_slot_release(static_cast<int>(std::trunc(slot)));
    return true;
}

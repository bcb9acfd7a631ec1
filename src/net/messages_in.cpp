// The readers of the messages whose effect is the same on every machine: the input delay,
// chat texts, game buffers and a peer's leaving notice.
#include <algorithm>
#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_leave.h"
#include "lockstep/state.h"
#include "net/dispatch.h"
#include "net/host_gone.h"
#include "net/link_io.h"
#include "net/lobby.h"
#include "net/net.h"
#include "net/ours.h"
#include "net/silence.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

bool dp_net_slot_valid(double slot) {
    return slot >= 0 && slot < static_cast<double>(g_dp_player_list.size());
}

void dp_net_packet__delay_change_read(const dp_link_ref& link, dp_msg_reader& in) {
    const double frames = in.u8();
    if (!in.ok()) return;
    if (!link || link != g_dp_net_server_link) return;
    g_dp_flow_delay = frames;
    if (rt::truthy(g_dp_debug_state)) trace("Delay set to " + rt::string(frames) + " frames.");
}

namespace {

double wire_slot(double byte) {
    return rt::eq(byte, msg_slot_none) ? -1 : byte;
}

}  // namespace

void dp_net_packet__chat_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const double slot = wire_slot(in.u8());
    const std::string text = dp_state_text_cut(in.string());
    if (!in.ok()) return;
    const dp_player_ref p = slot >= 0 ? dp_player_at(slot) : nullptr;
    if (g_dp_flow_is_active) {
        if (g_dp_text_use_async && p && rt::eq(p->uid, link->uid) &&
            dp_funcValid(g_dp_text_on_async)) {
            g_dp_text_on_async(static_cast<int>(slot), text);
        }
        return;
    }
    if (dp_funcValid(g_dp_lobby_on_message)) g_dp_lobby_on_message(text, slot, link->uid);
}

bool dp_net_packet__buffer_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const double slot = wire_slot(in.u8());
    const double size = in.u32();
    if (!in.ok()) return false;
    const dp_player_ref p = slot >= 0 ? dp_player_at(slot) : nullptr;
    if (p && !rt::eq(p->uid, link->uid)) return false;
    // The size comes from the wire: it must lie within the message, or a few bytes could ask
    // for gigabytes.
    if (size > in.left()) return false;
    const int n = static_cast<int>(size);
    const int copy = rt::buffer_create(n, rt::buffer_grow, 1);
    if (n > 0) rt::buffer_copy(in.buffer(), in.position(), n, copy, 0);
    in.skip(n);
    if (dp_funcValid(g_dp_lobby_on_buffer)) g_dp_lobby_on_buffer(copy, n, slot, link->uid);
    rt::buffer_delete(copy);
    return true;
}

void dp_net_packet__leaving_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const double uid = link->uid;
    const double frame = in.u32();
    if (!in.ok()) return;
    if (rt::truthy(g_dp_debug_state)) {
        trace(dp_link_print(*link) + " is leaving @ " + rt::string(frame) + ".");
    }
    const bool from_host = !g_dp_net_is_server && link == g_dp_net_server_link;
    // Under our host a peer's word counts for nothing: the host lets the peer go and tells every
    // machine of ours (in the lobby the player's leaving and its slots; in a match the frame its
    // players leave at). Taken here alone, a notice sent to this machine only would part it
    // from the others, which keep the peer while the host does. A machine of the base protocol
    // alone lets the peer go on receipt, as that protocol has it.
    if (dp_net_leaves_at_the_named_frame() && !g_dp_net_is_server && !from_host &&
        g_dp_net_server_link && dp_net_is_ours(*g_dp_net_server_link)) {
        if (rt::truthy(g_dp_debug_state)) {
            trace(dp_link_print(*link) + " leaves only when the host lets it go.");
        }
        return;
    }
    if (!g_dp_flow_is_active) {
        if (g_dp_net_is_server && g_dp_lobby_isActive) {
            dp_net_lobby_member_left(link);
            return;
        }
        dp_player_leave_at(uid, 0);
        if (g_dp_lobby_isActive && dp_funcValid(g_dp_lobby_on_departure)) g_dp_lobby_on_departure(uid);
        dp_net_current_remove(link);
        if (from_host) dp_net_host_leaving(link);
        return;
    }
    if (g_dp_net_is_server) {
        dp_net_leaving_decide(link, frame);
        return;
    }
    // The host, or a peer under a host of the base protocol, where nobody decides: its players
    // leave at the frame it names, but no further than its inputs here reach, which a frame
    // past them would wait for for ever. A machine of the base protocol alone lets them go on
    // receipt.
    const double at = dp_net_leaves_at_the_named_frame()
                          ? std::min(dp_player_leave_frame(frame), dp_net_inputs_reach(uid))
                          : 0;
    dp_player_leave_at(uid, at);
    dp_net_current_remove(link);
    if (from_host) dp_net_host_leaving(link);
}

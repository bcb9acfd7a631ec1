/*
 * Sends the lobby's changes and talk to other machines. A message is composed in the shared buffer
 * g_dp_out, whose write position then serves as the size to send, so each one has to go out before
 * the next is written. Texts and buffers that this machine must see too are handed to its own
 * callback by a direct call. The automatic input delay works from the players' trip times and goes
 * through the same setter as a delay chosen by hand.
 */
#include "net/lobby_online.h"

#include <cmath>

#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "lockstep/state.h"
#include "net/codec.h"
#include "net/dispatch.h"
#include "net/link_io.h"
#include "net/messages.h"
#include "net/net.h"
#include "net/trip_time.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

int out_size() {
    return rt::buffer_tell(g_dp_out);
}

// A given slot is passed on unchecked, -1 included; only a missing one is replaced by the first
// local player's.
double sender_slot(std::optional<double> slot) {
    return slot ? *slot : dp_player_find_local();
}

}  // namespace

void dp_lobby_slot_occupy_online(double slot) {
    // A client leaves its own table untouched here: it only asks, and without a server link the
    // wish is dropped.
    if (!g_dp_net_is_server) {
        if (g_dp_net_server_link) {
            dp_net_packet__slot_occupy(g_dp_out, slot);
            dp_link_send(g_dp_net_server_link, g_dp_out, out_size());
        }
        return;
    }
    if (!dp_net_slot_valid(slot)) return;
    // The release writes and sends its own message through g_dp_out, so it must be done before the
    // update is composed. The others thus hear of the emptied slot first and of its new player
    // second.
    if (dp_player_at(slot)) dp_lobby_slot_release(slot);
    const dp_player_ref p = dp_player_create();
    p->uid = g_dp_local_uid;
    p->alias = g_dp_player_local_alias;
    g_dp_player_list[static_cast<size_t>(slot)] = p;
    dp_net_packet__slot_update(g_dp_out, slot);
    dp_net_current_send(g_dp_out, out_size());
}

void dp_lobby_slot_count_announce(double count) {
    dp_net_packet__slot_count(g_dp_out, count);
    dp_net_current_send(g_dp_out, out_size());
}

void dp_lobby_input_delay_announce(double frames) {
    dp_net_packet__delay_change_write(g_dp_out, frames);
    dp_net_current_send(g_dp_out, out_size());
}

bool dp_lobby_update() {
    if (!g_dp_lobby_isActive) return false;
    if (!dp_get_is_server()) return true;
    // At a framerate of 60 this lets frames 0, 60, 120 and so on through.
    if (!rt::eq(rt::fmod(g_dp_current_frame, g_dp_framerate), 0)) return true;
    if (!g_dp_lobby_auto_input_delay || g_dp_lobby_autoInputDelayDisabled || g_dp_lobby_isLocked) {
        return true;
    }
    // The largest value of all slots counts, so the slowest connection sets the delay for
    // everyone.
    double att = 0;
    for (size_t i = 0; i < g_dp_player_list.size(); ++i) {
        att = std::max(att, dp_player_get_att(static_cast<double>(i)));
    }
    if (!(att > 1e-10)) return true;
    // At a framerate of 60 the divisor is 33.3: a value of 100 gives 3 + 0.85, cut to 3, and 110
    // gives 3.3 + 0.85, cut to 4. A very small value gives 0, which the setter raises to 1.
    const double delay = std::floor(att / (2000 / g_dp_framerate) + 0.85);
    if (!rt::eq(delay, g_dp_flow_delay)) {
        dp_lobby_set_input_delay(delay);
        // The setter marks the delay as chosen by hand, which would end the automatic adjustment
        // after its first change; the mark is taken back here.
        g_dp_lobby_autoInputDelayDisabled = false;
    }
    return true;
}

bool dp_player_set_alias(double slot, const std::string& alias) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p || p->alias == alias) return false;
    p->alias = alias;
    // Only the machine that owns the player announces the name; a remote player's alias is just
    // stored.
    if (g_dp_net_is_online && rt::eq(p->uid, g_dp_local_uid)) {
        dp_net_packet__slot_alias(g_dp_out, std::trunc(slot), alias);
        dp_net_current_send(g_dp_out, out_size());
    }
    return true;
}

bool dp_text_send(const std::string& text, std::optional<double> slot) {
    const double s = sender_slot(slot);
    const dp_player_ref p = dp_player_at(s);
    if (!p || !rt::eq(p->uid, g_dp_local_uid)) return false;
    // Every machine must show the same text, so it is cut before it leaves, as the receivers
    // cut what they read.
    const std::string t = dp_state_text_cut(text);
    // Without the asynchronous path nothing is sent here: the text waits in the player's queue for
    // an input state to carry it.
    if (!g_dp_text_use_async) {
        p->textQueue.push_back(t);
        return true;
    }
    dp_message_begin(g_dp_out, msg_chat);
    rt::buffer_write(g_dp_out, rt::buffer_u8, std::trunc(s));
    rt::buffer_write(g_dp_out, rt::buffer_string, t);
    dp_net_current_send(g_dp_out, out_size());
    // Called after the send, so a callback that sends something itself may overwrite g_dp_out.
    if (dp_funcValid(g_dp_text_on_async)) g_dp_text_on_async(static_cast<int>(std::trunc(s)), t);
    return true;
}

// Unlike dp_text_send, this does not require the slot to hold a local player, so a line can go out
// without a player behind it.
void dp_lobby_send_message(const std::string& text, std::optional<double> slot) {
    const double s = sender_slot(slot);
    // The receivers cut what they read; the sender's own line is the one they see.
    const std::string t = dp_state_text_cut(text);
    dp_net_packet__chat(g_dp_out, s, t);
    dp_net_current_send(g_dp_out, out_size());
    if (dp_funcValid(g_dp_lobby_on_message)) g_dp_lobby_on_message(t, s, g_dp_local_uid);
}

void dp_lobby_send_buffer(int buffer, std::optional<int> size, std::optional<double> slot) {
    // The default size is the buffer's current position, so a buffer rewound to its start
    // beforehand would count as empty.
    const int n = size ? *size : rt::buffer_tell(buffer);
    const double s = sender_slot(slot);
    dp_net_packet__buffer(g_dp_out, s, buffer, n);
    dp_net_current_send(g_dp_out, out_size());
    if (dp_funcValid(g_dp_lobby_on_buffer)) g_dp_lobby_on_buffer(buffer, n, s, g_dp_local_uid);
}

bool dp_lobby_send_buffer_to(double uid, int buffer, std::optional<int> size,
                             std::optional<double> slot) {
    const int n = size ? *size : rt::buffer_tell(buffer);
    const double s = sender_slot(slot);
    dp_net_packet__buffer(g_dp_out, s, buffer, n);
    // For this machine's own uid nothing is sent: the callback gets the caller's buffer itself,
    // not the packet composed above.
    if (rt::eq(uid, g_dp_local_uid)) {
        if (dp_funcValid(g_dp_lobby_on_buffer)) g_dp_lobby_on_buffer(buffer, n, s, uid);
        return true;
    }
    const dp_link_ref link = dp_link_list_findUID(g_dp_net_current_list, uid);
    if (!link) return false;
    dp_link_send(link, g_dp_out, out_size());
    return true;
}

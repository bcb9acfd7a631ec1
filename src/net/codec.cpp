/*
 * Composes outgoing messages field by field in a buffer the caller owns, and tells readers whether
 * an incoming one was whole. Values come from the arguments or straight from the shared player
 * table, link list and game settings, so a message shows the state at the moment of the call.
 * Nothing is sent here: the caller sends the buffer before another writer reuses it.
 */
#include "net/codec.h"

#include <cmath>
#include <cstdint>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "net/link.h"
#include "net/lists.h"
#include "net/messages.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

void dp_net_packet__leaving(int buffer, double frame) {
    dp_message_begin(buffer, msg_leaving);
    rt::buffer_write(buffer, rt::buffer_u32, frame);
}

void dp_net_packet__rtt(int buffer, const dp_link* link) {
    const double left_out = link ? link->uid : 0;
    dp_message_begin(buffer, msg_rtt);
    double largest = 0;
    std::uint64_t unmeasured = 0;
    for (std::size_t i = 0; i < g_dp_player_list.size(); ++i) {
        const dp_player_ref& p = g_dp_player_list[i];
        if (!p || rt::eq(p->uid, left_out) || rt::eq(p->uid, g_dp_local_uid)) continue;
        const dp_link_ref l = dp_link_list_findUID(g_dp_net_current_list, p->uid);
        // A player without a link counts neither as measured nor as unmeasured, so the report can
        // still be a plain round trip.
        if (!l) {
            trace("Can't find link with UID " + rt::string(p->uid));
            continue;
        }
        if (l->rtt < 0) {
            if (i < 64) unmeasured |= std::uint64_t(1) << i;
        } else if (l->rtt > largest) {
            largest = l->rtt;
        }
    }
    // One unmeasured link outweighs every measured one: with slots 1 and 3 unmeasured the mask is
    // 2 + 8, and -10 goes out whatever the largest is. With nobody to measure it is 0.
    const double report = unmeasured ? -static_cast<double>(unmeasured) : largest;
    rt::buffer_write(buffer, rt::buffer_s32, report);
}

void dp_net_packet__auth(int buffer, std::optional<double> uid) {
    const double u = uid.value_or(g_dp_local_uid != 0 ? g_dp_local_uid : -1);
    dp_message_begin(buffer, msg_auth);
    rt::buffer_write(buffer, rt::buffer_string, g_dp_game_name);
    rt::buffer_write(buffer, rt::buffer_u32, g_dp_game_version);
    rt::buffer_write(buffer, rt::buffer_string, g_dp_net_password);
    rt::buffer_write(buffer, rt::buffer_s32, u);
    // Written even when empty, because the reader refuses a request that lacks any of its five
    // fields.
    rt::buffer_write(buffer, rt::buffer_string, rt::eq(u, -2) ? std::string() : g_dp_player_local_alias);
}

void dp_net_packet__slot_alias(int buffer, double slot, const std::string& alias) {
    dp_message_begin(buffer, msg_slot_alias);
    rt::buffer_write(buffer, rt::buffer_u8, slot);
    rt::buffer_write(buffer, rt::buffer_string, alias);
}

void dp_net_packet__slot_count(int buffer, double count) {
    // Has to reach a client before the slot updates, which it drops when their index lies beyond
    // its count.
    dp_message_begin(buffer, msg_slot_count);
    rt::buffer_write(buffer, rt::buffer_u8, count);
}

void dp_net_packet__slot_release(int buffer, double slot) {
    dp_message_begin(buffer, msg_slot_release);
    rt::buffer_write(buffer, rt::buffer_u8, slot);
}

void dp_net_packet__slot_update(int buffer, double slot) {
    const dp_player_ref p = dp_player_at(slot);
    dp_message_begin(buffer, msg_slot_update);
    rt::buffer_write(buffer, rt::buffer_u8, slot);
    // An empty slot would still make a whole message, and the client would seat a player with uid
    // -1 from it.
    rt::buffer_write(buffer, rt::buffer_s32, p ? p->uid : -1);
    rt::buffer_write(buffer, rt::buffer_string, p ? p->alias : std::string());
}

void dp_net_packet__delay_change_write(int buffer, double frames) {
    dp_message_begin(buffer, msg_delay_change);
    rt::buffer_write(buffer, rt::buffer_u8, frames);
}

bool dp_net_read_ok(int buffer) {
    return !rt::buffer_overrun(buffer);
}

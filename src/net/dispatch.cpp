#include "net/dispatch.h"

#include <string>
#include <vector>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "net/codec.h"
#include "net/host_gone.h"
#include "net/link_io.h"
#include "net/net.h"
#include "net/silence.h"
#include "net/trip_time.h"
#include "runtime/real.h"

void dp_net_current_handle(const dp_link_ref& link, int buffer, int end) {
    dp_msg_reader in(buffer, end);
    if (g_dp_flow_is_active) {
        dp_net_game_handle(link, in);
    } else if (g_dp_net_is_server) {
        dp_net_server_handle(link, in);
    } else {
        dp_net_client_handle(link, in);
    }
}

void dp_net_game_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const int code = static_cast<int>(in.u8());
    if (!in.ok()) return;
    switch (code) {
        case msg_state: dp_net_state_handle(link, in); return;
        case msg_flow_end:
            // The match ends when its server says so; a peer's word would end it for this
            // machine alone while the others play on.
            if (!dp_get_is_server() && link == g_dp_net_server_link) dp_net_host_ended_match(link);
            return;
        // Ours, beside the base protocol: a machine of the base protocol alone drops them.
        case msg_peer_silent:
            if (dp_net_takes_part_in_verdicts()) dp_net_silent_report_handle(link, in);
            return;
        case msg_peer_gone:
            if (dp_net_takes_part_in_verdicts()) dp_net_peer_gone_handle(link, in);
            return;
        default: dp_net_Shared_handle(link, code, in); return;
    }
}

void dp_net_slot_alias_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const double slot = in.u8();
    const std::string alias = in.alias();
    if (!in.ok()) return;
    const dp_player_ref p = dp_player_at(slot);
    if (!p) return;
    // A name comes from the machine whose player it is, or from the server passing it on.
    const bool from_owner = rt::eq(p->uid, link->uid);
    const bool from_server = !g_dp_net_is_server && link == g_dp_net_server_link;
    if (!from_owner && !from_server) return;
    p->alias = alias;
    if (!from_owner || !g_dp_net_is_server) return;
    // A machine sends its name to the links it has at the time; one the server admitted in
    // the meantime got the old name with its slot table and would never hear the new one.
    dp_net_packet__slot_alias(g_dp_out, slot, alias);
    for (const dp_link_ref& other : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (other != link) dp_link_send(other, g_dp_out);
    }
}

void dp_net_Shared_handle(const dp_link_ref& link, int code, dp_msg_reader& in) {
    switch (code) {
        case msg_slot_alias: dp_net_slot_alias_handle(link, in); return;
        case msg_rtt: dp_net_packet__rtt_handle(link, in); return;
        case msg_leaving: dp_net_packet__leaving_handle(link, in); return;
        case msg_chat: dp_net_packet__chat_handle(link, in); return;
        case msg_buffer: dp_net_packet__buffer_handle(link, in); return;
        default: return;  // unknown here: dropped without a word
    }
}

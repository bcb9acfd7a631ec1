// A client's messages outside a match: the outcome of its admission, the server's slot table
// and input delay mirrored, the peer mesh built link by link, and the start handshake.
#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "net/admission.h"
#include "net/dispatch.h"
#include "net/lobby_online.h"
#include "net/link_io.h"
#include "net/hub.h"
#include "net/net.h"
#include "net/sender_lines.h"
#include "net/start.h"
#include "net/trip_time.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

bool debug() {
    return rt::truthy(g_dp_debug_state);
}

void slot_release(dp_msg_reader& in) {
    const double slot = in.u8();
    if (!in.ok() || !dp_net_slot_valid(slot)) return;
    if (const dp_player_ref p = dp_player_at(slot)) {
        dp_player_destroy(*p);
        g_dp_player_list[static_cast<size_t>(slot)] = nullptr;
    }
    if (debug()) trace("Slot " + rt::string(slot + 1) + " was released.");
}

void slot_update(dp_msg_reader& in) {
    const double slot = in.u8();
    const double uid = in.s32();
    const std::string alias = in.alias();
    // The server sends the slot count first; an index beyond it is not a slot.
    if (!in.ok() || !dp_net_slot_valid(slot)) return;
    const size_t i = static_cast<size_t>(slot);
    // The record the slot held goes with its queues, not just out of the table.
    if (const dp_player_ref old = g_dp_player_list[i]) dp_player_destroy(*old);
    const dp_player_ref p = dp_player_create();
    p->uid = uid;
    p->alias = alias;
    g_dp_player_list[i] = p;
    if (debug()) trace("Slot " + rt::string(slot + 1) + " is now occupied by " + rt::string(uid));
    if (rt::eq(uid, g_dp_local_uid)) dp_player_set_alias(slot, g_dp_player_local_alias);
}

void slot_count(dp_msg_reader& in) {
    const double count = in.u8();
    if (!in.ok()) return;
    dp_player_set_count(count);
    if (debug()) trace("Slot count set to " + rt::string(count));
}

// The server asks this machine to start an exchange with a peer. One that runs already needs
// no second (the two would overwrite each other's probe time), and a peer that has never
// answered gets no more of our datagrams than its hellos would be.
void rtt_trigger(dp_msg_reader& in) {
    const double uid = in.s32();
    if (!in.ok()) return;
    const dp_link_ref peer = dp_link_list_findUID(g_dp_net_current_list, uid);
    if (!peer || peer == g_dp_net_server_link || peer->trip_started) return;
    if (dp_net_mesh_may_greet(*peer)) dp_net_rtt_start(peer);
}

void auth_ok(const dp_link_ref& link, dp_msg_reader& in) {
    const double server_uid = in.s32();
    const double uid = in.s32();
    if (!in.ok() || !g_dp_net_server_link) return;
    link->connecting = false;
    g_dp_net_server_link->uid = server_uid;
    g_dp_local_uid = uid;
    if (debug()) {
        trace("UID is " + rt::string(g_dp_local_uid) + ", server UID is " +
              rt::string(g_dp_net_server_link->uid));
    }
    dp_lobby_open();
}

void player_left(dp_msg_reader& in) {
    const double uid = in.s32();
    if (!in.ok()) return;
    const dp_link_ref peer = dp_link_list_findUID(g_dp_net_current_list, uid);
    if (!peer) return;
    if (dp_funcValid(g_dp_lobby_on_departure)) g_dp_lobby_on_departure(uid);
    dp_net_current_remove(peer);
}

}  // namespace

namespace {

// The lobby's state, the mesh and the start are the server's to say: an admitted peer that
// sent one of these would steer every machine it reaches.
bool from_server_only(int code) {
    switch (code) {
        case msg_slot_release:
        case msg_slot_update:
        case msg_slot_count:
        case msg_peer_announce:
        case msg_peer_wait:
        case msg_peer_connect:
        case msg_rtt_trigger:
        case msg_error:
        case msg_auth_ok:
        case msg_player_left:
        case msg_start_request:
        case msg_start:
        case msg_flow_end:
        case msg_delay_change: return true;
        default: return false;
    }
}

}  // namespace

void dp_net_client_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const int code = static_cast<int>(in.u8());
    if (!in.ok()) return;
    if (from_server_only(code) && link != g_dp_net_server_link) return;
    switch (code) {
        case msg_hub_welcome: dp_hub_welcome(link, in.buffer()); return;
        case msg_slot_release: slot_release(in); return;
        case msg_slot_update: slot_update(in); return;
        case msg_slot_count: slot_count(in); return;
        case msg_peer_announce: dp_net_peer_announce_handle(in); return;
        case msg_peer_wait: dp_net_peer_wait_handle(link, in); return;
        case msg_peer_connect: dp_net_peer_connect_handle(in); return;
        case msg_udp_hi:
            if (debug() && dp_net_line_due(dp_sender_line::hello)) {
                trace("Got UDP hi from " + dp_link_print(*link));
            }
            return;
        case msg_rtt_trigger: rtt_trigger(in); return;
        case msg_error: {
            const double error = in.u8();
            if (in.ok()) dp_net_packet__error_handle(link, error);
            return;
        }
        case msg_auth:
            if (debug() && dp_net_line_due(dp_sender_line::auth_got)) {
                trace("Got auth from " + dp_link_print(*link));
            }
            return;
        case msg_auth_ok: auth_ok(link, in); return;
        case msg_player_left: player_left(in); return;
        case msg_start_request: dp_net_start_request_handle(link); return;
        case msg_state: dp_net_start_early_state(link, in); return;
        case msg_start: dp_net_start_handle(in); return;
        case msg_flow_end: dp_net_start_off_handle(); return;
        case msg_delay_change: dp_net_packet__delay_change_read(link, in); return;
        default: dp_net_Shared_handle(link, code, in); return;
    }
}

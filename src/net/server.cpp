// The server's own messages: the clients' requests for slots, the relays of the peer mesh and
// of trip-time probes, and the echoes of the start request.
#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "net/dispatch.h"
#include "net/link_io.h"
#include "net/net.h"
#include "net/start.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

void slot_occupy(const dp_link_ref& link, dp_msg_reader& in) {
    const double slot = in.u8();
    // Only a slot of the table: storing one beyond it would let any client grow the table.
    if (!in.ok() || !dp_net_slot_valid(slot) || dp_player_at(slot)) return;
    const dp_player_ref p = dp_player_create();
    p->uid = link->uid;
    g_dp_player_list[static_cast<size_t>(slot)] = p;
    dp_net_packet__slot_update(g_dp_out, slot);
    dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    if (rt::truthy(g_dp_debug_state)) {
        trace("Slot " + rt::string(slot + 1) + " is now occupied by " + rt::string(link->uid));
    }
}

void slot_release(const dp_link_ref& link, dp_msg_reader& in) {
    const double slot = in.u8();
    if (!in.ok() || !dp_net_slot_valid(slot)) return;
    const dp_player_ref p = dp_player_at(slot);
    if (!p || !rt::eq(p->uid, link->uid)) return;
    dp_player_destroy(*p);
    g_dp_player_list[static_cast<size_t>(slot)] = nullptr;
    dp_net_packet__slot_release(g_dp_out, slot);
    dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    if (rt::truthy(g_dp_debug_state)) trace("Slot " + rt::string(slot + 1) + " was released.");
}

void rtt_request(const dp_link_ref& link, dp_msg_reader& in) {
    const double uid = in.s32();
    if (!in.ok()) return;
    const dp_link_ref peer = dp_link_list_findUID(g_dp_net_current_list, uid);
    if (!peer) return;
    dp_net_packet__rtt_trigger(g_dp_out, link->uid);
    dp_link_send(peer, g_dp_out, rt::buffer_tell(g_dp_out));
}

// Over streams: a client opened a port for the newcomer; the newcomer is told to connect there,
// at the address this server sees the client at.
void peer_port(const dp_link_ref& link, dp_msg_reader& in) {
    // Over datagrams the machines mesh through announcements: a port said here is no one's.
    if (!g_dp_use_tcp) return;
    const double uid = in.s32();
    if (!in.ok()) return;
    const dp_link_ref newcomer = dp_link_list_findUID(g_dp_net_current_list, uid);
    if (!newcomer) return;
    const double port = in.s32();
    if (!in.ok()) return;
    dp_message_begin(g_dp_out, msg_peer_connect);
    rt::buffer_write(g_dp_out, rt::buffer_s32, link->uid);
    rt::buffer_write(g_dp_out, rt::buffer_string, link->url);
    rt::buffer_write(g_dp_out, rt::buffer_u32, port);
    dp_link_send(newcomer, g_dp_out, rt::buffer_tell(g_dp_out));
}

}  // namespace

void dp_net_server_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const int code = static_cast<int>(in.u8());
    if (!in.ok()) return;
    switch (code) {
        case msg_slot_occupy: slot_occupy(link, in); return;
        case msg_slot_release: slot_release(link, in); return;
        case msg_rtt_request: rtt_request(link, in); return;
        case msg_peer_port: peer_port(link, in); return;
        case msg_start_request: dp_net_start_reply_handle(link); return;
        default: dp_net_Shared_handle(link, code, in); return;
    }
}

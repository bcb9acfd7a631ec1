// A hostile player in a running match: an admitted peer, and a stranger beside it, send any
// sequence of well-formed messages of the catalogue to a host and to a joiner. Whatever they
// send, the match of the honest machines goes on: the honest machine stays linked and
// playing, its slot held, the flow running, the joiner's server still its server, no hub
// taking over. Nothing crashes, and every buffer is given back once the library is reset.
//
// Byte 0 picks this machine: the host (uid 1; the honest client is 2, the hostile one 3) or a
// joiner (uid 2; its server 1 is the honest machine, 3 the hostile peer). Then messages: a
// byte picks one of the catalogue (and, by its top bit, the stranger as the sender), the
// bytes after it fill its fields. After each one the honest machine is heard, the clock moves
// on 50 ms and the layer's upkeep runs, so silences and the server's verdicts are judged too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_leave.h"
#include "lockstep/queries.h"
#include "lockstep/state.h"
#include "net/codec.h"
#include "net/dispatch.h"
#include "net/frame.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/match.h"
#include "net/messages.h"
#include "net/net.h"
#include "net/protocol.h"
#include "peer_messages.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/real.h"

namespace {

constexpr double kHonest = 1;  // on a joiner; on the host the honest client is 2
constexpr double kHostile = 3;

// The fuzzer's bytes as fields; zeros once they run out.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    double u8() { return at < size ? data[at++] : 0; }
    double u32() {
        const double lo = u8();
        return lo < 200 ? lo : lo + 256 * (u8() + 256 * (u8() + 256 * u8()));
    }
    // A uid worth trying: a machine of the match, this one, an unknown one, or any.
    double uid() {
        const int k = static_cast<int>(u8()) % 6;
        return k < 4 ? k + 1 : k == 4 ? -1 : u32();
    }
    std::string text() {
        const int n = static_cast<int>(u8()) % 40;
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(1 + static_cast<int>(u8()) % 255);
        return s;
    }
};

dp_link_ref add_link(double uid) {
    // Over datagrams every link has the machine's socket (one nobody opened here).
    const dp_link_ref l = dp_link_create(0, "127.0.0.1", 7000 + uid);
    l->uid = uid;
    g_dp_net_current_list.push_back(l);
    return l;
}

void occupy(double slot, double uid) {
    const dp_player_ref p = dp_player_create();
    p->uid = uid;
    g_dp_player_list[static_cast<size_t>(slot)] = p;
}

// This machine in a running match of three; the honest machine's uid.
double set_up(bool joiner) {
    dp_reset();
    g_dp_net_is_online = true;
    if (joiner) {
        g_dp_local_uid = 2;
        g_dp_lobby_isActive = true;
        g_dp_player_list.assign(4, nullptr);
        g_dp_net_server_link = add_link(kHonest);
    } else {
        dp_host(-1);
        g_dp_net_is_online = true;
        add_link(2);
    }
    add_link(kHostile);
    occupy(0, 1);
    occupy(1, 2);
    occupy(2, kHostile);
    dp_flow_start();
    return joiner ? kHonest : 2;
}

void write_states(int b, Bytes& in) {
    const int n = static_cast<int>(in.u8()) % 8;
    rt::buffer_write(b, rt::buffer_u16, n);
    for (int i = 0; i < n; ++i) {
        rt::buffer_write(b, rt::buffer_u8, static_cast<int>(in.u8()) % 5);
        rt::buffer_write(b, rt::buffer_u32, in.u32());
        rt::buffer_write(b, rt::buffer_u16, 0);
    }
}

// One well-formed message of the catalogue in g_dp_out.
void compose(int code, Bytes& in) {
    const int b = g_dp_out;
    if (code == msg_state) {
        const dp_state_ref st = dp_state_create();
        dp_net_packet__state_write(b, static_cast<int>(in.u8()) % 5, *st);
        dp_state_destroy(*st);
        return;
    }
    dp_message_begin(b, code);
    const auto u8 = [&](double v) { rt::buffer_write(b, rt::buffer_u8, v); };
    const auto s32 = [&](double v) { rt::buffer_write(b, rt::buffer_s32, v); };
    const auto u32 = [&](double v) { rt::buffer_write(b, rt::buffer_u32, v); };
    const auto str = [&](const std::string& s) { rt::buffer_write(b, rt::buffer_string, s); };
    switch (code) {
        case msg_slot_occupy:
        case msg_slot_release:
        case msg_slot_count:
        case msg_error:
        case msg_delay_change: u8(in.u8()); return;
        case msg_slot_update: u8(in.u8() / 32); s32(in.uid()); str(in.text()); return;
        case msg_slot_alias: u8(in.u8() / 32); str(in.text()); return;
        case msg_probe_reply: u8(in.u8()); u8(in.u8()); return;
        case msg_peer_announce:
            s32(in.uid()); str("127.0.0.1"); u32(in.u32()); str(in.text()); u8(in.u8() > 127);
            return;
        case msg_rtt_request:
        case msg_rtt_trigger:
        case msg_peer_wait:
        case msg_player_left: s32(in.uid()); return;
        case msg_peer_port: s32(in.uid()); u32(in.u32()); return;
        case msg_peer_connect: s32(in.uid()); str("127.0.0.1"); u32(in.u32()); return;
        case msg_auth:
            str(g_dp_game_name); u32(g_dp_game_version); str(""); s32(in.uid()); str(in.text());
            return;
        case msg_auth_ok: s32(in.uid()); s32(in.uid()); return;
        case msg_rtt: s32(in.u32()); return;
        case msg_leaving: u32(in.u32()); return;
        case msg_peer_silent:
        case msg_peer_gone: s32(in.uid()); u32(in.u32()); write_states(b, in); return;
        case msg_start: s32(in.u32()); s32(in.u32()); return;
        case msg_chat: u8(in.u8()); str(in.text()); return;
        case msg_buffer: {
            u8(in.u8());
            const int n = static_cast<int>(in.u8()) % 16;
            u32(n);
            for (int i = 0; i < n; ++i) u8(in.u8());
            return;
        }
        case msg_hub_welcome: s32(in.u32()); return;
        default: return;  // the code alone
    }
}

constexpr int kCatalogue[] = {
    msg_state, msg_slot_occupy, msg_slot_release, msg_slot_update, msg_slot_count,
    msg_slot_alias, msg_probe_reply, msg_peer_announce, msg_rtt_request, msg_rtt_trigger,
    msg_peer_wait, msg_peer_port, msg_peer_connect, msg_error, msg_auth, msg_auth_ok, msg_rtt,
    msg_leaving, msg_player_left, msg_flow_end, msg_peer_silent, msg_peer_gone,
    msg_start_request, msg_start, msg_delay_change, msg_chat, msg_buffer, msg_hub_welcome,
};

// The stranger's datagram: the message as a whole data frame, number 0 or near it.
void from_stranger(std::uint8_t pick) {
    const int frame = dp_frame_make(pick % 3, g_dp_out, 0, rt::buffer_tell(g_dp_out), false);
    rt::buffer_seek(frame, rt::buffer_seek_start, 0);
    dp_net_handle(1, "10.0.0.9", 40000 + pick % 4, -1, frame, rt::buffer_get_size(frame));
    dp_freeBuffer(frame);
}

bool honest_match_goes_on(bool joiner, double honest) {
    const dp_link_ref link = dp_link_list_findUID(g_dp_net_current_list, honest);
    const dp_player_ref own = dp_player_at(joiner ? 1 : 0);
    const dp_player_ref theirs = dp_player_at(joiner ? 0 : 1);
    return g_dp_flow_is_active && link && !link->destroyed && !dp_player_is_leaving(honest) &&
           own && rt::eq(own->uid, g_dp_local_uid) && theirs && rt::eq(theirs->uid, honest) &&
           (!joiner || g_dp_net_server_link == link) && !g_dp_hub_is_active;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = fuzzpeer::start_online();
    (void)ready;
    if (size < 1) return 0;
    const int live = rt::buffer_live_count();
    const bool joiner = data[0] & 1;
    const double honest = set_up(joiner);
    Bytes in{data + 1, size - 1};
    while (!in.done()) {
        const std::uint8_t pick = static_cast<std::uint8_t>(in.u8());
        const int code = kCatalogue[(pick & 0x7f) % std::size(kCatalogue)];
        compose(code, in);
        if (pick & 0x80) {
            from_stranger(pick);
        } else if (const dp_link_ref hostile = dp_link_list_findUID(g_dp_net_current_list, kHostile)) {
            const int b = g_dp_out;
            const int end = rt::buffer_tell(b);
            rt::buffer_seek(b, rt::buffer_seek_start, 0);
            dp_net_current_handle(hostile, b, end);
        }
        if (const dp_link_ref link = dp_link_list_findUID(g_dp_net_current_list, honest)) {
            link->last_receive_time = dp_getTimer();
        }
        rt::wait_ms(50);
        dp_net_update();
        if (!honest_match_goes_on(joiner, honest)) std::abort();
    }
    dp_reset();
    if (rt::buffer_live_count() != live) std::abort();
    return 0;
}

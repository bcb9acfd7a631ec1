// Random datagrams, and sequences of them, into a link's receive path: the layer's dispatch,
// the frame checks, parking, gathering of continued frames, the request service, the upkeep
// and the stream splitter. Whatever a stranger sends must never crash, read or write memory
// it does not own, or make the link hold more than its caps; every buffer the link took is
// given back when it is destroyed.
//
// The input is a list of records: one kind byte, a u16 length, then that many bytes. Kind 0
// hands the bytes over as one datagram; kind 1 wraps them in a well-formed data frame first
// (the first two bytes pick its sequence number near the receive sequence, the third its
// continuation bit), so the fuzzer reaches past the checksums; kind 2 runs the upkeep after
// moving the clock's view of the last arrival; kind 3 feeds the bytes to a stream link.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "lockstep/setup.h"
#include "net/frame.h"
#include "net/link_io.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace {

int g_socket = -1;
int g_port = 0;

bool start() {
    rt::debug_set_trace_file("/dev/null");
    dp_setup();
    dp_host(-1);  // a lobby: slot 0 holds this machine's player, uid 1
    g_dp_debug_rel = g_dp_debug_state = g_dp_debug_warnings = 1;  // every trace path runs
    for (g_port = 45000; g_port < 46000 && g_socket < 0; ++g_port) {
        g_socket = rt::network_create_socket_ext(rt::network_socket_udp, g_port);
    }
    --g_port;
    return true;
}

// What a current link's messages meet: the input-state reader, the rest read as the codec would.
void handle(const dp_link_ref& link, int buffer) {
    const int code = static_cast<int>(rt::buffer_read(buffer, rt::buffer_u8));
    if (code == 42) dp_net_packet__state_read(*link, buffer);
}

void drain() {
    // Answers go to our own socket; read them away so its queue never fills.
    rt::network_poll([](const rt::NetworkEvent&) {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = start();
    (void)started;
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = handle;
    const int live = rt::buffer_live_count();
    const dp_link_ref link = dp_link_create(g_socket, "127.0.0.1", g_port);
    link->role = g_dp_link_CTR_CURRENT;
    link->uid = 1;
    const dp_link_ref stream = dp_link_create(g_socket, "127.0.0.1", g_port);
    stream->role = g_dp_link_CTR_CURRENT;
    // Something in the sent store for requests and acknowledgements to work on.
    const int m = rt::buffer_create(8, rt::buffer_grow);
    for (int i = 0; i < 4; ++i) {
        rt::buffer_seek(m, rt::buffer_seek_start, 0);
        rt::buffer_write(m, rt::buffer_u32, i);
        dp_link_send(link, m);
    }
    std::size_t at = 0;
    while (at + 3 <= size) {
        const int kind = data[at] & 3;
        std::size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        n = std::min(n, size - at);
        const std::uint8_t* bytes = data + at;
        at += n;
        const int in = rt::buffer_create(static_cast<int>(n), rt::buffer_grow);
        if (n) rt::buffer_write_bytes(in, bytes, static_cast<int>(n));
        rt::buffer_seek(in, rt::buffer_seek_start, 0);
        switch (kind) {
            case 0:
                if (n) dp_link_handle(link, in, static_cast<int>(n));
                break;
            case 1: {
                const int offset = n >= 3 ? 3 : static_cast<int>(n);
                const std::int64_t q =
                    link->receive_sequence + (n >= 2 ? (bytes[0] | bytes[1] << 8) % 64 - 8 : 0);
                const bool continues = n >= 3 && (bytes[2] & 1);
                const int frame = dp_frame_make(std::max<std::int64_t>(q, 0), in, offset,
                                                static_cast<int>(n) - offset, continues);
                const int fsize = rt::buffer_get_size(frame);
                rt::buffer_seek(frame, rt::buffer_seek_start, 0);
                dp_link_handle(link, frame, fsize);
                dp_freeBuffer(frame);
                break;
            }
            case 2:
                link->last_receive_time -= n ? bytes[0] * 10 : 600;
                link->last_gap_request_time -= 200;
                dp_link_update(link);
                break;
            case 3:
                if (!stream->destroyed) dp_link_handle_stream(stream, in, static_cast<int>(n));
                break;
        }
        rt::buffer_delete(in);
        drain();
        // The caps hold whatever came.
        if (link->parked.size() > 512 || link->pending_length > dp_link_message_max) std::abort();
        if (link->destroyed) break;
    }
    rt::buffer_delete(m);
    if (!link->destroyed) dp_link_destroy(link, false);
    dp_link_destroy(stream, false);
    // States taken for this machine's slot are its player's until played: they go first.
    for (const dp_player_ref& p : g_dp_player_list) {
        while (p && !p->stateQueue.empty()) {
            dp_state_destroy(*p->stateQueue.back());
            p->stateQueue.pop_back();
        }
    }
    if (rt::buffer_live_count() != live) std::abort();  // every buffer given back
    drain();
    return 0;
}

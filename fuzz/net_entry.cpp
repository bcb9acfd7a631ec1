// Datagrams from anyone into the network layer's entry, as the socket hands them over: a host's
// lobby or a joiner's connection meets strangers, join requests, probes, admitted peers and its
// server, through the whole path of the program (the route to a link or a fresh one, the
// admission, the frames, the messages of every role, the upkeep). Whatever arrives must never
// crash the machine, read or write memory it does not own, or grow its tables past their caps;
// every buffer the layer took is given back once the library is reset.
//
// Byte 0 picks the role: a host, a host whose match has started, or a joiner of the machine at
// sender 0. Then records: one kind byte, a u16 length and that many bytes. The kind's low two
// bits pick the sender (one of four addresses); bits 2 and 3 pick what comes: the bytes as one
// datagram, the bytes as the message of a well-formed data frame (its number near what the
// sender's link expects next: the first byte moves it), the sender's own join request in such a
// frame, or a pause (the clock moves by the first byte and the layer's upkeep runs).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "lockstep/setup.h"
#include "net/adapter.h"
#include "net/admission.h"
#include "net/codec.h"
#include "net/frame.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/match.h"
#include "net/net.h"
#include "peer_messages.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"

namespace {

// The senders' ports: nobody listens there, so what the layer answers goes nowhere.
constexpr int kSenderPort = 47001;
int g_host_port = 0;

bool start() {
    fuzzpeer::start_online();
    g_dp_debug_rel = g_dp_debug_state = g_dp_debug_warnings = 1;  // every trace path runs
    return true;
}

// A host listening on a free port of its own, or a joiner of sender 0.
bool set_up(std::uint8_t role) {
    dp_reset();
    if (role % 3 == 2) return dp_join("127.0.0.1", kSenderPort);
    for (g_host_port = 46000; g_host_port < 46500; ++g_host_port) {
        if (dp_host(g_host_port)) break;
    }
    if (!g_dp_net_server_socket) return false;
    if (role % 3 == 1) dp_flow_start();
    return true;
}

int socket_of_this_machine() {
    if (g_dp_net_server_socket) return *g_dp_net_server_socket;
    if (g_dp_net_server_link && g_dp_net_server_link->socket) return *g_dp_net_server_link->socket;
    return -1;
}

// The frame a sender would send next carrying the message (from `g_dp_out` or the bytes).
int frame_of(double port, const std::uint8_t* bytes, std::size_t n, int message) {
    std::int64_t sequence = 0;
    const int socket = socket_of_this_machine();
    if (const dp_link_ref link =
            dp_link_list_find(g_dp_net_current_list, socket, "127.0.0.1", port)) {
        sequence = link->receive_sequence;
    }
    if (n > 0) sequence = std::max<std::int64_t>(0, sequence + bytes[0] % 8 - 2);
    if (message >= 0) return dp_frame_make(sequence, message, 0, rt::buffer_tell(message), false);
    const int in =
        rt::buffer_create(static_cast<int>(std::max<std::size_t>(n, 1)), rt::buffer_grow);
    if (n > 1) rt::buffer_write_bytes(in, bytes + 1, static_cast<int>(n - 1));
    const int frame = dp_frame_make(sequence, in, 0, n > 1 ? static_cast<int>(n - 1) : 0, false);
    rt::buffer_delete(in);
    return frame;
}

void deliver(double port, int buffer) {
    const int size = rt::buffer_get_size(buffer);
    rt::buffer_seek(buffer, rt::buffer_seek_start, 0);
    dp_net_handle(1, "127.0.0.1", port, socket_of_this_machine(), buffer, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = start();
    (void)ready;
    if (size < 1) return 0;
    const int live = rt::buffer_live_count();
    if (!set_up(data[0])) std::abort();
    std::size_t at = 1;
    while (at + 3 <= size && g_dp_net_is_online) {
        const int kind = data[at];
        std::size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        n = std::min(n, size - at);
        const std::uint8_t* bytes = data + at;
        at += n;
        const double port = kSenderPort + (kind & 3);
        switch ((kind >> 2) & 3) {
            case 0: {
                const int in = rt::buffer_create(static_cast<int>(std::max<std::size_t>(n, 1)),
                                                 rt::buffer_grow);
                if (n) rt::buffer_write_bytes(in, bytes, static_cast<int>(n));
                if (n) deliver(port, in);
                rt::buffer_delete(in);
                break;
            }
            case 1: {
                const int frame = frame_of(port, bytes, n, -1);
                deliver(port, frame);
                dp_freeBuffer(frame);
                break;
            }
            case 2: {
                // A join request, or a peer's greeting with its uid (the first byte's low bits).
                const double uid = n && (bytes[0] & 4) ? 2 + (bytes[0] & 3) : dp_auth_uid_join;
                const double probe = n && (bytes[0] & 8);
                dp_net_packet__auth(g_dp_out, probe ? dp_auth_uid_probe : uid);
                const int frame = frame_of(port, bytes, n, g_dp_out);
                deliver(port, frame);
                dp_freeBuffer(frame);
                break;
            }
            case 3:
                rt::wait_ms(n ? bytes[0] * 8 : 1000);
                dp_net_update();
                break;
        }
        // The caps hold whatever came: the clients a host takes, and the slots a count byte names.
        if (g_dp_net_current_list.size() > dp_net_max_clients || g_dp_player_list.size() > 255)
            std::abort();
    }
    dp_reset();
    if (!g_dp_net_current_list.empty() || g_dp_net_server_link) std::abort();
    if (rt::buffer_live_count() != live) std::abort();  // every buffer given back
    return 0;
}

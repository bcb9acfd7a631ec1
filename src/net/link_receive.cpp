// Receiving on a link. Every datagram from the link's endpoint is one message of the layer;
// data frames are checked, parked when early, dropped when known, and delivered strictly in
// sequence order, each whole message in a buffer of its own.
#include <algorithm>
#include <vector>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "lockstep/checksum.h"
#include "net/codec.h"
#include "net/frame.h"
#include "net/link_budget.h"
#include "net/link_io.h"
#include "net/link_proof.h"
#include "net/messages.h"
#include "net/trip_time.h"
#include "net/sender_lines.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// Early frames are parked only this far ahead of the receive sequence: farther ones cannot be
// honest (the sender would have had to lose that many in a row) and would pin memory.
constexpr std::int64_t kParkWindow = 1024;
// At most this many parked frames and bytes per link; a frame over either is dropped and
// asked for again when its turn comes.
constexpr std::size_t kParkedMax = 512;
constexpr std::int64_t kParkedBytesMax = std::int64_t(4) << 20;

bool rel() {
    return rt::truthy(g_dp_debug_rel);
}

void deliver(const dp_link_ref& link, int message) {
    if (dp_link_proof_take(link, message)) return;
    const int role = link->role;
    const dp_link_handler handler =
        role >= 0 && role < static_cast<int>(std::size(g_dp_link_handlers)) ? g_dp_link_handlers[role]
                                                                             : nullptr;
    if (handler && role != g_dp_link_CTR_NONE) {
        handler(link, message);
    } else {
        trace(rt::string(role) + " is not a known handler.");
    }
}

void ask_again(const dp_link& link, std::int64_t q) {
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
    rt::buffer_write(g_dp_out, rt::buffer_u8, msg_resend);
    rt::buffer_write(g_dp_out, rt::buffer_u32, static_cast<double>(q));
    rt::buffer_write(g_dp_out, rt::buffer_u32, 1);
    dp_link_sendRaw(link, g_dp_out);
}

// Keeps a copy of an early frame, within the window and the caps; true when it was new here
// (or took the place of a parked frame of that number: dp_link_takes_parked_place).
bool park(dp_link& link, int buffer, int s, int size, const dp_frame_header& h) {
    const std::int64_t q = h.sequence;
    if (const auto old = link.parked.find(q); old != link.parked.end()) {
        if (!dp_link_takes_parked_place(link, old->second, h.length, h.payload_check)) return false;
        link.parked_bytes -= old->second.size;
        dp_link_relpacket_destroy(old->second);
        link.parked.erase(old);
    }
    if (q - link.receive_sequence > kParkWindow || link.parked.size() >= kParkedMax ||
        link.parked_bytes + size > kParkedBytesMax) {
        if (rel() && dp_net_line_due(dp_sender_line::dropped_early)) {
            trace("Dropped early #" + rt::string(q) + " from " + dp_link_print(link));
        }
        return false;
    }
    const int copy = dp_makeBuffer(size);
    rt::buffer_copy(buffer, s, size, copy, 0);
    link.parked.emplace(q, dp_link_relpacket{copy, size});
    link.parked_bytes += size;
    if (q < link.gap_asked_to && q >= link.asked_again_to) link.answered_to = std::max(link.answered_to, q);
    return true;
}

// The other end was heard: a frame that passed its checks and is new here. Anything else from
// its address (a damaged frame, a copy, a stranger's junk) says nothing of it.
void heard(dp_link& link) {
    const double now = dp_getTimer();
    link.last_receive_time = now;
    link.last_resend_from_time = now;
}

// The payload joins the message being gathered; false when that would pass the cap.
bool gather(dp_link& link, int buffer, int p, int n) {
    const std::int64_t o = link.pending ? link.pending_length : 0;
    if (o + n > dp_link_message_max) return false;
    if (!link.pending) link.pending = dp_makeBuffer(std::max(n, 1));
    if (rt::buffer_get_size(*link.pending) < o + n) {
        rt::buffer_resize(*link.pending, static_cast<int>(o + n));
    }
    rt::buffer_copy(buffer, p, n, *link.pending, static_cast<int>(o));
    link.pending_length = o + n;
    return true;
}

void drop_pending(dp_link& link) {
    if (link.pending) dp_freeBuffer(*link.pending);
    link.pending.reset();
    link.pending_length = 0;
}

// The size of the layer's message at the start of bytes (n of them): 0 when they do not yet
// hold the whole message, -1 when the first byte is no message of the layer.
int message_size(const std::uint8_t* bytes, std::size_t n) {
    switch (bytes[0]) {
        case msg_data: {
            if (n < 9) return 0;
            const std::uint32_t word = bytes[5] | bytes[6] << 8 | bytes[7] << 16 |
                                       static_cast<std::uint32_t>(bytes[8]) << 24;
            const std::uint32_t len = word & ~msg_data_continues;
            if (len > static_cast<std::uint32_t>(dp_link_message_max)) return -1;
            const int size = static_cast<int>(len) + msg_data_overhead;
            return n >= static_cast<std::size_t>(size) ? size : 0;
        }
        case msg_resend_from:
        case msg_ack: return n >= msg_ack_size ? msg_ack_size : 0;
        case msg_resend: return n >= msg_resend_size ? msg_resend_size : 0;
        case msg_holepunch:
        case msg_udp_hi:
        case msg_udp_hi2: return 1;
        default: return -1;
    }
}

}  // namespace

bool dp_link_handle(const dp_link_ref& link, int buffer, int size) {
    const int s = rt::buffer_tell(buffer);
    dp_link_budget_heard(*link, size);
    const int code = static_cast<int>(rt::buffer_read(buffer, rt::buffer_u8));
    bool accepted = true;
    // Control messages shorter than their layout are no messages of the layer.
    const auto fits = [size](int need) { return size >= need; };
    switch (code) {
        case msg_data:
            rt::buffer_seek(buffer, rt::buffer_seek_start, s);
            accepted = dp_link_readData(link, buffer, size);
            break;
        case msg_resend_from:
            if ((accepted = fits(msg_resend_from_size))) {
                const auto q = static_cast<std::int64_t>(rt::buffer_read(buffer, rt::buffer_u32));
                if (!link->destroyed) dp_link_resend_from(*link, q);
            }
            break;
        case msg_ack:
            if ((accepted = fits(msg_ack_size))) {
                const auto q = static_cast<std::int64_t>(rt::buffer_read(buffer, rt::buffer_u32));
                if (!link->destroyed) dp_link_release(*link, q);
            }
            break;
        case msg_resend:
            if ((accepted = fits(msg_resend_size))) {
                const auto q = static_cast<std::int64_t>(rt::buffer_read(buffer, rt::buffer_u32));
                const auto k = static_cast<std::int64_t>(rt::buffer_read(buffer, rt::buffer_u32));
                if (!link->destroyed) dp_link_resend(*link, q, k);
            }
            break;
        case msg_holepunch:
            if (rel() && dp_net_line_due(dp_sender_line::holepunch)) {
                trace("Got holepunch from " + dp_link_print(*link));
            }
            break;
        case msg_udp_hi:
        case msg_udp_hi2:
            if (rt::truthy(g_dp_debug_state) && dp_net_line_due(dp_sender_line::hello)) {
                trace(std::string(code == msg_udp_hi ? "Got UDP hi from " : "Got UDP hi2 from ") +
                      dp_link_print(*link));
            }
            link->greeted = true;
            if (code == msg_udp_hi) {
                rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
                rt::buffer_write(g_dp_out, rt::buffer_u8, msg_udp_hi2);
                dp_link_sendRaw(*link, g_dp_out);
            }
            // The first trip-time probe goes out once per link, on the first hello that comes,
            // unless an exchange runs on it already: a second would leave a msg_rtt that comes
            // unknown as the answer to which probe.
            if (link->start_flag) {
                link->start_flag = false;
                if (link->trip_started) break;
                if (rt::truthy(g_dp_debug_state)) trace("Sent an RTT to " + dp_link_print(*link));
                dp_net_rtt_start(link);
            }
            break;
        default:
            if (rel() && dp_net_line_due(dp_sender_line::weird)) {
                trace("Got weird packet (id " + rt::string(code) + ") from " + dp_link_print(*link));
            }
            accepted = false;
            break;
    }
    rt::buffer_seek(buffer, rt::buffer_seek_start, s + size);
    // The other end lacks a frame that nothing can give it any more.
    if (link->cannot_recover && !link->destroyed) dp_link_destroy(link, false);
    return accepted;
}

bool dp_link_handle_stream(const dp_link_ref& link, int buffer, int size) {
    std::vector<std::uint8_t>& rest = link->stream_rest;
    const std::uint8_t* data = rt::buffer_data(buffer);
    const int s = rt::buffer_tell(buffer);
    if (!data || size < 0 || s + size > rt::buffer_get_size(buffer)) return false;
    rest.insert(rest.end(), data + s, data + s + size);
    bool all = true;
    std::size_t at = 0;
    while (at < rest.size() && !link->destroyed) {
        const int n = message_size(rest.data() + at, rest.size() - at);
        if (n == 0) break;
        if (n < 0) {
            // Bytes the layer cannot read: the stream has lost its footing, and nothing after
            // them can be trusted to start a message.
            rest.clear();
            return false;
        }
        const int one = dp_makeBuffer(n);
        rt::buffer_write_bytes(one, rest.data() + at, n);
        rt::buffer_seek(one, rt::buffer_seek_start, 0);
        if (!dp_link_handle(link, one, n)) all = false;
        dp_freeBuffer(one);
        at += static_cast<std::size_t>(n);
    }
    if (link->destroyed) {
        link->stream_rest.clear();
    } else {
        rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return all;
}

bool dp_link_readData(const dp_link_ref& link, int buffer, int size, dp_link_relpacket* parked) {
    dp_link& l = *link;
    // A closed link takes nothing in, and its silence is not broken: the watches let it go.
    if (l.destroyed) return false;
    // A machine of the base protocol alone counts every data frame, good or bad, as hearing.
    if (!dp_net_hears_only_new_frames() && !parked) heard(l);
    const int s = rt::buffer_tell(buffer);
    dp_frame_header h;
    if (!dp_frame_read_header(buffer, size, h)) {
        if (rel() && dp_net_line_due(dp_sender_line::frame_length)) {
            trace("Frame length does not fit its datagram (" + rt::string(size) + " bytes)");
        }
        return false;
    }
    if (!h.header_ok) {
        if (rel() && dp_net_line_due(dp_sender_line::header_check)) {
            trace("Header checksum mismatch (" + rt::string(rt::buffer_peek(buffer, s + 9, rt::buffer_u16)) +
                  "\\" + rt::string(dp_crc16(buffer, s, 9)) + ")");
        }
        return false;
    }
    l.frame_came = true;
    const std::int64_t q = h.sequence;
    const int p = s + msg_data_header_size;
    const std::uint8_t* payload = rt::buffer_data(buffer) + p;
    const int stored = h.payload_check;
    const int computed = dp_crc32_bytes(payload, h.length);
    if (stored != computed) {
        if (rel() && dp_net_line_due(dp_sender_line::data_check)) {
            trace("Data checksum mismatch (" + rt::string(stored) + "\\" + rt::string(computed) + ")");
        }
        ask_again(l, q);
        return false;
    }
    if (q < l.receive_sequence && !dp_link_give_back(l, q, h.length, stored)) {
        if (rel() && dp_net_line_due(dp_sender_line::duplicate)) {
            trace("Got a duplicate of #" + rt::string(q) + " from " + dp_link_print(l));
        }
        l.ack_due = true;  // the other end may not know we have it
        return false;
    }
    if (q > l.receive_sequence) {
        if (!parked && park(l, buffer, s, size, h)) heard(l);
        return false;
    }
    // In sequence. A trip-time frame after a forgery waits for its copy; whatever comes with
    // its number then is taken.
    const bool trip_time = dp_link_trip_time_alone(h, payload[0], l.pending.has_value());
    if (parked && dp_link_awaits_copy(l, trip_time)) {
        dp_link_ask_copy(l, dp_getTimer());
        return false;
    }
    if (!parked) {
        if (const auto held = l.parked.find(q); held != l.parked.end()) {
            l.parked_bytes -= held->second.size;
            dp_link_relpacket_destroy(held->second);
            l.parked.erase(held);
        } else if (dp_link_awaits_copy(l, trip_time)) {
            if (park(l, buffer, s, size, h)) heard(l);
            dp_link_ask_copy(l, dp_getTimer());
            return false;
        }
    }
    l.copy_asked_at = l.copy_awaited_from = -1;
    // The payload is taken. A parked frame was heard when it came.
    if (!parked) heard(l);
    l.receive_sequence = q + 1;
    dp_link_note_taken(l, q, h.length, stored, trip_time);
    if (!h.continues && !l.pending) {
        // A whole message in one frame, the usual case: its own buffer, straight from the frame.
        const int message = rt::buffer_create_from(payload, h.length);
        deliver(link, message);
        dp_freeBuffer(message);
    } else if (!gather(l, buffer, p, h.length)) {
        if (dp_net_line_due(dp_sender_line::message_too_long)) {
            trace("Dropped a message longer than " + rt::string(dp_link_message_max) +
                  " bytes from " + dp_link_print(l));
        }
        drop_pending(l);
    } else if (!h.continues) {
        const int message = *l.pending;
        l.pending.reset();
        l.pending_length = 0;
        rt::buffer_seek(message, rt::buffer_seek_start, 0);
        deliver(link, message);
        dp_freeBuffer(message);
    }
    // A handler that destroyed the link released the parked frames with it.
    if (l.destroyed) return true;
    if (parked) {
        l.parked_bytes -= parked->size;
        dp_link_relpacket_destroy(*parked);
        l.parked.erase(q);  // parked pointed into the map: not used past here
    }
    // The frames parked behind this one follow, each in its turn, in this same call.
    while (!l.destroyed) {
        const auto next = l.parked.find(l.receive_sequence);
        if (next == l.parked.end()) break;
        dp_link_relpacket& frame = next->second;
        const int fb = *frame.buffer;
        rt::buffer_seek(fb, rt::buffer_seek_start, 0);
        if (!dp_link_readData(link, fb, frame.size, &frame)) {
            if (l.copy_asked_at >= 0) break;  // it waits for its copy
            // A parked copy passed its checks once; if it fails now, let it go and ask again.
            auto again = l.parked.find(l.receive_sequence);
            if (again != l.parked.end()) {
                l.parked_bytes -= again->second.size;
                dp_link_relpacket_destroy(again->second);
                l.parked.erase(again);
            }
            break;
        }
    }
    return true;
}

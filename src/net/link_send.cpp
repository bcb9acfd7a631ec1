// Sending on a link. Each message goes out in numbered frames, and each frame is kept (in the
// sent store once the socket took it, in the retry list while it did not) until the other end
// acknowledges it beyond doubt, so it can be sent again byte for byte when asked. A link past
// its bounds releases its oldest frames.
#include <algorithm>
#include <vector>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/adapter.h"
#include "net/frame.h"
#include "net/link_io.h"
#include "net/link_proof.h"
#include "net/messages.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// Payload bytes per frame: a frame of a longer message stays within one unfragmented datagram
// on an ordinary network path.
constexpr int kFramePayloadMax = 1400;

// Whether the link may send a message of n bytes of the buffer; says why not.
bool sendable(const dp_link& link, int buffer, int n) {
    if (n < 0 || n > dp_link_message_max || n > rt::buffer_get_size(buffer)) {
        trace("Refused to send a message of " + std::to_string(n) + " bytes to " + dp_link_print(link));
        return false;
    }
    if (link.destroyed && rt::truthy(g_dp_debug_warnings)) {
        trace("Sent " + dp_printBuffer(buffer, n) + " to a destroyed socket " + dp_link_print(link));
    }
    return true;
}

// Numbers the frames of a message of n bytes at offset, in order, onto frames.
void make_frames(dp_link& link, int buffer, int offset, int n, std::vector<dp_link_relpacket>& frames) {
    const int end = offset + n;
    do {
        const int part = std::min(end - offset, kFramePayloadMax);
        const bool continues = offset + part < end;
        frames.push_back({dp_frame_make(link.send_sequence, buffer, offset, part, continues),
                          part + msg_data_overhead});
        ++link.send_sequence;
        offset += part;
    } while (offset < end);
}

bool over(std::size_t kept, std::int64_t bytes, std::size_t most, std::int64_t most_bytes) {
    return kept > most || bytes > most_bytes;
}

// A link holding more acknowledged frames than it may, or over its bounds, first releases the
// oldest frames the other end has acknowledged, though their hold is not out: at a high enough
// rate the frames held after their acknowledgement alone pass the bounds, and the link is
// sound. It releases an eighth more, so a link that stays that fast does so once in many
// sends.
void release_acknowledged(dp_link& link) {
    std::size_t kept = link.sent.size() + link.retry.size();
    const bool too_many = link.acked_through - link.sent_head > dp_link_acked_held_max;
    if (!too_many && !over(kept, link.kept_bytes, dp_link_kept_max, dp_link_kept_bytes_max)) return;
    auto end = link.sent.begin();
    while (end != link.sent.end() && end->acked_at >= 0 &&
           (link.acked_through - link.sent_head > dp_link_acked_held_max - dp_link_acked_held_max / 8 ||
            over(kept, link.kept_bytes, dp_link_kept_max - dp_link_kept_max / 8,
                 dp_link_kept_bytes_max - dp_link_kept_bytes_max / 8))) {
        dp_link_release_frame(link, *end);
        --kept;
        ++end;
    }
    link.sent.erase(link.sent.begin(), end);
}

// A link still past its bounds holds frames the other end never acknowledged: it may be a
// peer that never acknowledges at all. The bounds are there for memory, not to judge the
// link, so its oldest frames go, down to an eighth under the bounds. A lock-step session
// could not have gone on this long had the other end lacked them; one that does lack one
// keeps asking for it, and that ends the link (the request service, link_requests.cpp).
void release_oldest(dp_link& link) {
    std::size_t kept = link.sent.size() + link.retry.size();
    if (!over(kept, link.kept_bytes, dp_link_kept_max, dp_link_kept_bytes_max)) return;
    const std::size_t most = dp_link_kept_max - dp_link_kept_max / 8;
    const std::int64_t most_bytes = dp_link_kept_bytes_max - dp_link_kept_bytes_max / 8;
    std::size_t gone = 0;
    const auto release_front = [&](auto& frames) {
        auto end = frames.begin();
        for (; end != frames.end() && over(kept, link.kept_bytes, most, most_bytes); ++end) {
            dp_link_release_frame(link, *end);
            --kept;
            ++gone;
        }
        frames.erase(frames.begin(), end);
    };
    release_front(link.sent);
    // Frames the socket never took are newer than every frame it did: they go only after those.
    release_front(link.retry);
    link.acked_through = std::max(link.acked_through, link.sent_head);
    if (rt::truthy(g_dp_debug_warnings)) {
        trace(dp_link_print(link) + " has not acknowledged " + std::to_string(kept + gone) +
              " frames: releasing the oldest " + std::to_string(gone) + ".");
    }
}

// Hands the frames to the socket in order, as few system calls as it takes, and keeps each (in
// the sent store when the socket took it, in the retry list when not) unless the link is
// destroyed. How many the socket took, from the front.
int hand_over(const dp_link_ref& link, std::vector<dp_link_relpacket>& frames) {
    const int went = dp_link_sendRaw_many(*link, frames.data(), static_cast<int>(frames.size()));
    const double now = dp_getTimer();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].sent_at = now;
        if (link->destroyed) {
            dp_freeBuffer(*frames[i].buffer);
        } else {
            (static_cast<int>(i) < went ? link->sent : link->retry).push_back(frames[i]);
            link->kept_bytes += frames[i].size;
        }
    }
    if (link->destroyed) return went;
    release_acknowledged(*link);
    release_oldest(*link);
    return went;
}

}  // namespace

void dp_link_release_frame(dp_link& link, dp_link_relpacket& frame) {
    link.kept_bytes -= frame.size;
    const auto sequence = static_cast<std::int64_t>(rt::buffer_peek(*frame.buffer, 1, rt::buffer_u32));
    link.sent_head = std::max(link.sent_head, sequence + 1);
    dp_link_relpacket_destroy(frame);
}

bool dp_link_send(const dp_link_ref& link, int buffer, std::optional<int> size) {
    if (!link) return false;
    const int n = size.value_or(rt::buffer_tell(buffer));
    if (!sendable(*link, buffer, n)) return false;
    dp_link_proof_before_first(link);
    std::vector<dp_link_relpacket> frames;
    make_frames(*link, buffer, 0, n, frames);
    return hand_over(link, frames) == static_cast<int>(frames.size());
}

int dp_link_send_burst(const dp_link_ref& link, int buffer, const std::vector<dp_link_message>& messages) {
    if (!link) return 0;
    dp_link_proof_before_first(link);
    std::vector<dp_link_relpacket> frames;
    std::vector<std::size_t> ends;  // frames made up to each message's last
    ends.reserve(messages.size());
    for (const dp_link_message& m : messages) {
        if (m.offset >= 0 && m.size <= rt::buffer_get_size(buffer) - m.offset &&
            sendable(*link, buffer, m.size)) {
            make_frames(*link, buffer, m.offset, m.size, frames);
        }
        ends.push_back(frames.size());
    }
    const auto went = static_cast<std::size_t>(std::max(hand_over(link, frames), 0));
    int whole = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const bool made = ends[i] > (i ? ends[i - 1] : 0);
        if (made && ends[i] <= went) ++whole;
    }
    return whole;
}

bool dp_link_sendRaw(const dp_link& link, int buffer, std::optional<int> size) {
    if (!link.socket) {
        if (rt::truthy(g_dp_debug_warnings)) trace("Sending to nowhere (" + dp_link_print(link) + ")");
        return false;
    }
    const int n = size.value_or(rt::buffer_tell(buffer));
    static dp_net_platformadapter unstarted;  // before the library starts, sends still go out
    dp_net_platformadapter& adapter = g_dp_adapter ? *g_dp_adapter : unstarted;
    const bool sent =
        dp_net_platformadapter_send(adapter, *link.socket, link.url, link.port, buffer, n);
    if (rt::truthy(g_dp_debug_packets)) {
        dp_trace(dp_link_print(link) + (sent ? " > " : " % ") + dp_printBuffer(buffer, n));
    }
    return sent;
}

int dp_link_sendRaw_many(const dp_link& link, const dp_link_relpacket* frames, int count) {
    if (count <= 0) return 0;
    if (count == 1) return dp_link_sendRaw(link, *frames[0].buffer, frames[0].size) ? 1 : 0;
    // Kept from burst to burst: a burst is sent whole before the next is made.
    static std::vector<int> buffers, sizes;
    buffers.resize(static_cast<std::size_t>(count));
    sizes.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        buffers[static_cast<std::size_t>(i)] = *frames[i].buffer;
        sizes[static_cast<std::size_t>(i)] = frames[i].size;
    }
    return dp_link_sendRaw_buffers(link, buffers.data(), sizes.data(), count);
}

int dp_link_sendRaw_buffers(const dp_link& link, const int* buffers, const int* sizes, int count) {
    if (count <= 0) return 0;
    if (!link.socket) {
        if (rt::truthy(g_dp_debug_warnings)) trace("Sending to nowhere (" + dp_link_print(link) + ")");
        return 0;
    }
    static dp_net_platformadapter unstarted;
    dp_net_platformadapter& adapter = g_dp_adapter ? *g_dp_adapter : unstarted;
    const int went = dp_net_platformadapter_send_many(adapter, *link.socket, link.url, link.port,
                                                      buffers, sizes, count);
    if (rt::truthy(g_dp_debug_packets)) {
        for (int i = 0; i < count; ++i) {
            dp_trace(dp_link_print(link) + (i < went ? " > " : " % ") + dp_printBuffer(buffers[i], sizes[i]));
        }
    }
    return went;
}

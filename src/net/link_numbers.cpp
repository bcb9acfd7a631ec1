// The numbers of the frames a link took lately, and what each carried: a frame that comes
// again with other contents in place of trip-time frames takes their numbers back.
#include <algorithm>
#include <deque>
#include <iterator>
#include <string>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/base_protocol.h"
#include "net/frame.h"
#include "net/link_io.h"
#include "net/link_upkeep.h"
#include "net/messages.h"
#include "net/sender_lines.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// How many of the last frames taken are remembered, and so how far back a number may be given:
// only numbers taken since the other end's last frame that carried more can be, and in a match
// that is a stand-still's worth of trip-time messages, a few a second while the match waits.
constexpr std::size_t kTakenKept = 8192;
// How many of the other end's own frames before the one that came again may have been lost on
// the way: taken again from up to this many frames before it.
constexpr std::ptrdiff_t kLostBeforeMax = 8;
// How long after a frame last came again with other contents a trip-time frame waits for a
// copy before it is taken (dp_link_awaits_copy), and how often the copy is asked for: twice
// the round trip and a margin, within these bounds.
constexpr double kForgeryWatchMs = 10000;
constexpr double kCopyAskMinMs = 20;
constexpr double kCopyAskMaxMs = 500;
// How long a trip-time frame waits for its copy at most: then it is taken as it came. The copy
// of a frame our trip-time answers to forgeries showed taken may be slow to come, and a match
// that waits longer than this would have that machine let go.
constexpr double kCopyAwaitedMaxMs = 1000;

// Numbers may be taken back on the link: from an other end whose acknowledgements do not keep
// pace, while the session allows it (in a match).
bool gives_back(const dp_link& link) {
    return dp_net_gives_back_numbers() && link.gives_back && !dp_link_acknowledges(link);
}

// The frames taken from `run` on, which carried trip-time messages alone, are taken back: the
// receive sequence goes back to the first of them, what they showed taken is void (they may be
// the forgeries), and the probes they were paired with are answered by the frames taken again.
void take_back(dp_link& link, std::deque<dp_link_taken>::iterator run, const std::string& why) {
    auto& t = link.taken_lately;
    const std::int64_t from = run->sequence;
    if (rt::truthy(g_dp_debug_rel) && dp_net_line_due(dp_sender_line::taken_again)) {
        trace("Taken again: frames #" + rt::string(from) + "-" + rt::string(link.receive_sequence - 1) +
              " from " + dp_link_print(link) + ", trip-time messages alone, " + why + ".");
    }
    link.taken_through = std::min(link.taken_through, run->taken_before);
    std::deque<std::int64_t> answered;
    for (auto it = run; it != t.end(); ++it) {
        if (it->answered >= 0) answered.push_back(it->answered);
    }
    link.probes_unanswered.insert(link.probes_unanswered.begin(), answered.begin(), answered.end());
    t.erase(run, t.end());
    link.receive_sequence = from;
    link.gap_asked_to = std::min(link.gap_asked_to, from);
    // A frame that waited for its copy at the old receive sequence is one parked like any other.
    link.copy_asked_at = link.copy_awaited_from = -1;
}

}  // namespace

void dp_link_note_taken(dp_link& link, std::int64_t q, int length, std::int32_t check,
                        bool trip_time) {
    auto& t = link.taken_lately;
    if (!t.empty() && t.back().sequence + 1 != q) t.clear();
    t.push_back({q, length, check, trip_time, link.taken_through});
    if (t.size() > kTakenKept) t.pop_front();
    if (!trip_time) link.trip_run_from = q + 1;
}

std::int64_t dp_link_acknowledgeable(const dp_link& link) {
    const std::int64_t r = link.receive_sequence;
    if (!link.gives_back || dp_link_acknowledges(link)) return r;
    return std::max(std::min(r, link.trip_run_from), link.last_ack);
}

void dp_link_note_answered(dp_link& link, std::int64_t probe) {
    if (!link.taken_lately.empty()) link.taken_lately.back().answered = probe;
}

bool dp_link_give_back(dp_link& link, std::int64_t q, int length, std::int32_t check) {
    auto& t = link.taken_lately;
    // Only numbers taken since the other end's last frame that carried more, and not
    // acknowledged: a machine of the base protocol lets a frame go at the first acknowledgement
    // naming it, and could never send those again.
    const std::int64_t floor = std::max(link.trip_run_from, link.last_ack);
    if (!gives_back(link) || t.empty() || q < floor || q < t.front().sequence ||
        t.back().sequence + 1 != link.receive_sequence || link.pending) {
        return false;
    }
    const auto at = t.begin() + static_cast<std::ptrdiff_t>(q - t.front().sequence);
    if (at->length == length && at->check == check) return false;
    link.other_contents_at = dp_getTimer();
    // The run of trip-time frames the last frames taken end with, as far back as a few frames
    // before this one: the other end's own frames with those numbers may still come, the
    // first of them lost on the way.
    auto run = t.end();
    while (run != t.begin() && std::prev(run)->trip_time && std::prev(run)->sequence >= floor &&
           run - at > -kLostBeforeMax) {
        --run;
    }
    if (run > at) return false;
    take_back(link, run, "as #" + rt::string(q) + " came again with other contents");
    return true;
}

bool dp_link_takes_parked_place(dp_link& link, const dp_link_relpacket& parked, int length,
                                std::int32_t check) {
    if (!gives_back(link) || !parked.buffer) return false;
    const int b = *parked.buffer;
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    dp_frame_header h;
    if (!dp_frame_read_header(b, parked.size, h)) return false;
    if (h.length == length && h.payload_check == check) return false;
    // Whether a message was begun before it is known only when it is taken: as for a frame
    // that ends none.
    const auto first =
        static_cast<std::uint8_t>(rt::buffer_peek(b, msg_data_header_size, rt::buffer_u8));
    const bool trip_time = dp_link_trip_time_alone(h, first, false);
    if (trip_time) link.other_contents_at = dp_getTimer();
    if (trip_time && rt::truthy(g_dp_debug_rel) && dp_net_line_due(dp_sender_line::taken_again)) {
        trace("Taken again: early frame #" + rt::string(h.sequence) + " from " +
              dp_link_print(link) +
              ", a trip-time message alone, as a frame with its number came with other contents.");
    }
    return trip_time;
}

bool dp_link_copy_overdue(const dp_link& link, double now) {
    return link.copy_awaited_from >= 0 && now - link.copy_awaited_from > kCopyAwaitedMaxMs;
}

bool dp_link_awaits_copy(const dp_link& link, bool trip_time) {
    // Every frame taken asks: the clock is read only for a trip-time frame that may wait.
    if (!trip_time || !gives_back(link)) return false;
    const double now = dp_getTimer();
    return now - link.other_contents_at <= kForgeryWatchMs && !dp_link_copy_overdue(link, now);
}

void dp_link_ask_copy(dp_link& link, double now) {
    if (link.copy_asked_at >= 0) {
        const double wait = std::clamp(2 * link.rtt + dp_link_silence_margin_ms, kCopyAskMinMs,
                                       kCopyAskMaxMs);
        if (now - link.copy_asked_at < wait) return;
    }
    if (link.copy_asked_at < 0) link.copy_awaited_from = now;
    link.copy_asked_at = now;
    dp_link_ask_run(link, link.receive_sequence, 1);
    dp_link_send_asks(link);
}

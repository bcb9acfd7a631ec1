// The per-step upkeep of a link, and the receiver's part of it. A kept frame goes out again
// when the receiver asks for it, so the receiver asks whenever something is missing: at once
// for a gap behind a parked frame (and again while the gap stays open), and after a silence
// for everything from the first missing frame on; the sender repeats a few of its own only to
// an other end that has shown it took nothing for a while (link_repeat.cpp). The receiver also
// acknowledges what it took, so the sender keeps only the frames in flight (link_acks.cpp).
#include <algorithm>
#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/link_budget.h"
#include "net/link_io.h"
#include "net/link_proof.h"
#include "net/link_upkeep.h"
#include "net/messages.h"
#include "net/silence.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// A link is silent when nothing arrived for more than twice its round trip plus the margin
// (dp_link_silence_margin_ms), and at the latest after this long. The round trip is the last
// one measured, and a probe lost and sent again, or a machine held up, stretches one to
// seconds: a wait that long would
// leave a frame lost meanwhile unasked for until the match lets the other end go as silent.
// This way it is asked for at least twice before then.
constexpr double kSilenceMaxMs = 1000;
// Until then a gap request that brought nothing is repeated after twice the round trip plus
// the margin, but never sooner than this.
constexpr double kGapRetryMinMs = 50;
// Acknowledgements: one per this many ms while frames arrive (sooner on a link whose gap
// requests are answered faster: after twice the answer's time and a tick, so a sender whose
// window is full waits on a lost acknowledgement no longer than on a lost frame), or at once
// when this many frames are unacknowledged; the latest is said again this many times, as
// often, while the last frame is no older than kAckRepeatForMs.
constexpr double kAckIntervalMs = 20;
constexpr std::int64_t kAckFrames = 64;
// A step in which no frame came acknowledges at once when this many wait: the sender has
// stopped, perhaps because its window is full of just these.
constexpr std::int64_t kAckFramesIdle = kAckFrames / 4;
constexpr int kAckRepeats = 3;
constexpr double kAckRepeatForMs = 100;
// A gap request is repeated once twice the time the other end took to answer one has passed,
// and a tick of the clock more (never within kGapRetryFloorMs), until an answer has been seen:
// then as a silence would be. Each time it goes again for being overdue the wait doubles, up
// to the silence's. The answer time includes a step of the other end, so on a real network the wait
// is set by the round trip and the step, and the floor only matters on one machine.
constexpr double kGapRetryMarginMs = 1;
constexpr double kGapRetryFloorMs = 1;
constexpr int kGapBackoffMax = 10;
// Missing runs asked for in one step at most; the rest are asked for in the steps after.
constexpr int kGapRunsMax = 32;

double silence_limit(const dp_link& link) {
    return std::min(2 * link.rtt + dp_link_silence_margin_ms, kSilenceMaxMs);
}

// The frames whose first send failed, oldest first, into the sent store in sequence order.
void retry_pass(dp_link& link) {
    if (link.retry.empty()) return;
    const int went = dp_link_sendRaw_many(link, link.retry.data(), static_cast<int>(link.retry.size()));
    const double now = dp_getTimer();
    for (int i = 0; i < went; ++i) {
        dp_link_relpacket& frame = link.retry[static_cast<std::size_t>(i)];
        frame.sent_at = now;
        link.sent.insert(dp_link_first_from(link, dp_link_sequence_of(frame)), frame);
    }
    link.retry.erase(link.retry.begin(), link.retry.begin() + went);
}

// The requests of one step, each in a buffer of its own until they all go.
std::vector<int> g_requests;

}  // namespace

void dp_link_send_control(dp_link& link, int code, std::int64_t a) {
    if (!dp_link_budget_spend(link, msg_ack_size)) return;
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
    rt::buffer_write(g_dp_out, rt::buffer_u8, code);
    rt::buffer_write(g_dp_out, rt::buffer_u32, static_cast<double>(a));
    dp_link_sendRaw(link, g_dp_out);
}

void dp_link_ask_from(dp_link& l, double now) {
    if (rt::truthy(g_dp_debug_rel)) {
        trace("Asking " + dp_link_print(l) + " to send packets #" + rt::string(l.receive_sequence) + "+ again.");
    }
    l.last_resend_from_time = now;
    dp_link_send_control(l, msg_resend_from, l.receive_sequence);
}

void dp_link_ask_run(const dp_link& link, std::int64_t first, std::int64_t count) {
    if (rt::truthy(g_dp_debug_rel)) {
        const std::string tail = count > 1 ? "s #" + rt::string(first) + "-" + rt::string(first + count - 1) + "."
                                           : " #" + rt::string(first) + ".";
        trace("Asking " + dp_link_print(link) + " to send packet" + tail);
    }
    const int request = rt::buffer_create(msg_resend_size, rt::buffer_fixed);
    rt::buffer_write(request, rt::buffer_u8, msg_resend);
    rt::buffer_write(request, rt::buffer_u32, static_cast<double>(first));
    rt::buffer_write(request, rt::buffer_u32, static_cast<double>(count));
    g_requests.push_back(request);
}

void dp_link_send_asks(dp_link& link) {
    if (g_requests.empty()) return;
    const std::vector<int> sizes(g_requests.size(), msg_resend_size);
    int fit = 0;
    while (fit < static_cast<int>(g_requests.size()) && dp_link_budget_spend(link, msg_resend_size)) ++fit;
    dp_link_sendRaw_buffers(link, g_requests.data(), sizes.data(), fit);
    for (const int request : g_requests) rt::buffer_delete(request);
    g_requests.clear();
}

namespace {

double ack_interval(const dp_link& link) {
    if (link.gap_answer_ms < 0) return kAckIntervalMs;
    return std::clamp(2 * link.gap_answer_ms + kGapRetryMarginMs, kGapRetryFloorMs, kAckIntervalMs);
}

double gap_retry(const dp_link& link) {
    const double unanswered = std::max(silence_limit(link), kGapRetryMinMs);
    if (link.gap_answer_ms < 0) return unanswered;
    const double wait = std::max(2 * link.gap_answer_ms + kGapRetryMarginMs, kGapRetryFloorMs);
    return std::min(std::ldexp(wait, std::min(link.gap_retries, kGapBackoffMax)), unanswered);
}

// The first missing frame at r has changed: it waits afresh, and the frames whose arrival would
// show its request or answer lost are those asked for later, and asked for once.
void new_head(dp_link& l, std::int64_t r, double now) {
    l.last_gap_request = r;
    l.last_gap_request_time = now;
    l.head_ask_time = -1;
    l.head_asked_again = false;
    l.gap_retries = 0;
    l.head_passed_by = r < l.gap_asked_to ? std::max(r + 1, l.asked_again_to) : -1;
}

// The head run (from r up to the first parked frame, q) asked for again: whatever else was
// asked for before may still be answering the earlier requests. A later answer came, so the
// link delivers: the retry time stays as it is.
void ask_head_again(dp_link& l, std::int64_t r, std::int64_t q, double now) {
    dp_link_ask_run(l, r, q - r);
    l.head_asked_again = true;
    l.head_ask_sequence = r;
    l.head_ask_time = now;
    l.head_passed_by = std::max(l.gap_asked_to, q + 1);
    l.asked_again_to = std::max(l.asked_again_to, q);
    l.last_gap_request_time = now;
}

// Gaps behind parked frames: each run of missing frames is asked for as soon as it shows,
// frames already parked left out. The first missing frame is asked for again as soon as a
// frame asked for after it arrives without it, and every run again when the first missing
// frame has waited past the retry time since it became first or was last asked for.
void ask_for_gaps(dp_link& l, double now) {
    const std::int64_t r = l.receive_sequence;
    // An answer came: the first frame asked for is in. How long that took sets the retry time,
    // unless it was asked for more than once: then the answer may be to any of the requests.
    if (l.head_ask_time >= 0 && r > l.head_ask_sequence) {
        const double took = now - l.head_ask_time;
        if (!l.head_asked_again) {
            l.gap_answer_ms = l.gap_answer_ms < 0 ? took : (3 * l.gap_answer_ms + took) / 4;
        }
    }
    if (l.last_gap_request != r) new_head(l, r, now);
    if (l.parked.empty()) return;
    const bool overtaken = l.head_passed_by >= 0 && l.answered_to >= l.head_passed_by;
    if (overtaken && r < l.gap_asked_to) ask_head_again(l, r, l.parked.begin()->first, now);
    const bool overdue = now - l.last_gap_request_time > gap_retry(l);
    // Runs below gap_asked_to were asked for already; only an overdue step asks them again.
    const std::int64_t asked_before = l.gap_asked_to;
    const std::int64_t from = overdue ? r : std::max(r, l.gap_asked_to);
    // The frames parked below from leave nothing to ask for: the walk starts at from.
    std::int64_t expect = from;  // the next number that would follow without a gap
    int runs = 0;
    for (auto it = l.parked.lower_bound(from); it != l.parked.end() && runs < kGapRunsMax; ++it) {
        const std::int64_t q = it->first;
        if (q > expect) {
            dp_link_ask_run(l, expect, q - expect);
            ++runs;
            l.gap_asked_to = q;
        }
        expect = q + 1;
    }
    if (runs == 0 || from != r) return;
    // The first missing frame was asked for in this step, the first run of the step.
    if (overdue && r < asked_before) {
        ++l.gap_retries;
        l.head_asked_again = true;
        l.head_passed_by = asked_before;
        l.asked_again_to = std::max(l.asked_again_to, asked_before);
    } else {
        l.head_passed_by = r + 1;
    }
    l.last_gap_request_time = now;
    l.head_ask_sequence = r;
    l.head_ask_time = now;
}

}  // namespace

void dp_link_update(const dp_link_ref& link) {
    if (!link || link->destroyed) return;
    dp_link& l = *link;
    if (l.scratch) dp_freeBuffer(*l.scratch);
    l.scratch.reset();
    retry_pass(l);
    dp_link_proof_update(link);
    const double now = dp_getTimer();
    dp_link_serve_asked(l, now);
    if (!dp_net_acknowledges()) {
        dp_link_bare_upkeep(l, now);
        return;
    }
    const std::int64_t r = l.receive_sequence;

    // What arrived is acknowledged, so the other end can release its copies (but for numbers
    // that may still be taken back: dp_link_acknowledgeable). A lost acknowledgement is made
    // good when the other end sends a frame again, or in a silence: a sender that waits on its
    // acknowledgements would otherwise wait for ever.
    const std::int64_t a = dp_link_acknowledgeable(l);
    const bool silent = now - l.last_receive_time > silence_limit(l) &&
                        now - l.last_resend_from_time > dp_link_resend_from_interval_ms;
    // The last gap closed: everything that arrived is in order now, and the sender's window
    // may be waiting on just this.
    const bool closed = l.gap_open && l.parked.empty();
    l.gap_open = !l.parked.empty();
    const double interval = ack_interval(l);
    const bool idle = !l.frame_came && a - l.last_ack >= kAckFramesIdle;
    l.frame_came = false;
    const bool fresh = a > l.last_ack && (a - l.last_ack >= kAckFrames || closed || idle ||
                                          now - l.last_ack_time > interval);
    // The latest acknowledgement is said again a few times while the last frame is recent: a
    // sender whose window is full sends nothing more, so an acknowledgement lost then would
    // otherwise wait for the silence. Not while a gap is open: its requests are on their way,
    // and the acknowledgement goes once it closes.
    const bool repeat = a > 0 && a == l.last_ack && l.ack_repeats_left > 0 && l.parked.empty() &&
                        now - l.last_ack_time > interval &&
                        now - l.last_receive_time <= kAckRepeatForMs;
    if (a > 0 && (fresh || l.ack_due || silent || repeat)) {
        dp_link_send_control(l, msg_ack, a - 1);
        l.ack_repeats_left = repeat ? l.ack_repeats_left - 1 : kAckRepeats;
        l.last_ack = a;
        l.last_ack_time = now;
        l.ack_due = false;
    }

    // The sender's side: frames nobody has shown taken for a while go again unasked.
    dp_link_repeat_untaken(l, now);
    dp_link_send_followups(l, now);

    // After a silence, everything from the first missing frame on. A link that has taken or
    // sent anything, or heard the other end's hello, asks, so a lost frame 0 is asked for like
    // any other.
    const bool in_use = r > 0 || l.send_sequence > 0 || l.greeted;
    if (l.resend_requests && in_use && silent) {
        dp_link_ask_from(l, now);
        return;
    }

    // A trip-time frame that waits for its copy: the copy or its request was lost, or it has
    // waited long enough and is taken as it came.
    if (const auto held = l.parked.find(r); l.copy_asked_at >= 0 && held != l.parked.end()) {
        if (dp_link_copy_overdue(l, now)) {
            dp_link_relpacket& frame = held->second;
            rt::buffer_seek(*frame.buffer, rt::buffer_seek_start, 0);
            dp_link_readData(link, *frame.buffer, frame.size, &frame);
            if (l.destroyed) return;
        } else {
            dp_link_ask_copy(l, now);
        }
    }
    ask_for_gaps(l, now);
    dp_link_send_asks(l);
}

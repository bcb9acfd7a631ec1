// The per-step upkeep of a link, and the service of the other end's requests. A kept frame
// goes out again when the receiver asks for it, so the receiver asks whenever something is
// missing: at once for a gap behind a parked frame (and again while the gap stays open), and
// after a silence for everything from the first missing frame on; the sender repeats a few of
// its own only to an other end that has shown it took nothing for a while. The
// receiver also acknowledges what it took, so the sender keeps only the frames in flight and
// those it lets go once the acknowledgement is beyond doubt; an acknowledgement said again
// long after it first came shows the sender its last frames may be lost with nothing behind
// them, which the receiver cannot see.
#include <algorithm>
#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/link_io.h"
#include "net/messages.h"
#include "net/silence.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// A link is silent when nothing arrived for more than twice its round trip plus this margin,
constexpr double kSilenceMarginMs = 50;
// and at the latest after this long. The round trip is the last one measured, and a probe
// lost and sent again, or a machine held up, stretches one to seconds: a wait that long would
// leave a frame lost meanwhile unasked for until the match lets the other end go as silent.
// This way it is asked for at least twice before then.
constexpr double kSilenceMaxMs = dp_net_silence_limit / 3;
// A resend-from request goes out at most this often while the silence lasts.
constexpr double kResendFromIntervalMs = 500;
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
// Frames sent again for one request at most; the receiver asks for the rest when they are due.
constexpr std::int64_t kResendBurstMax = 256;
// An acknowledgement keeps pace when it names one of this many frames sent last.
constexpr std::int64_t kPacedAckFrames = 64;
// The sender's own repeat: when the oldest frame not shown taken has stayed so this long, a
// run of at most this many frames from it goes again, and again as often while it stays so.
constexpr double kRepeatAfterMs = 1000;
constexpr std::int64_t kRepeatFramesMax = 16;
// How long a request for frames no longer kept must go on before it is said.
constexpr double kUnkeptPatienceMs = 1000;

double silence_limit(const dp_link& link) {
    return std::min(2 * link.rtt + kSilenceMarginMs, kSilenceMaxMs);
}

void send_control(const dp_link& link, int code, std::int64_t a) {
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
    rt::buffer_write(g_dp_out, rt::buffer_u8, code);
    rt::buffer_write(g_dp_out, rt::buffer_u32, static_cast<double>(a));
    dp_link_sendRaw(link, g_dp_out);
}

std::int64_t sequence_of(const dp_link_relpacket& frame) {
    return static_cast<std::int64_t>(rt::buffer_peek(*frame.buffer, 1, rt::buffer_u32));
}

// The first kept frame whose sequence number is first or later. Kept frames are in sequence
// order, though some numbers may be missing while their frames wait in the retry list.
std::vector<dp_link_relpacket>::iterator first_from(dp_link& link, std::int64_t first) {
    return std::partition_point(link.sent.begin(), link.sent.end(),
                                [first](const auto& p) { return sequence_of(p) < first; });
}

// The frames whose first send failed, oldest first, into the sent store in sequence order.
void retry_pass(dp_link& link) {
    if (link.retry.empty()) return;
    const int went = dp_link_sendRaw_many(link, link.retry.data(), static_cast<int>(link.retry.size()));
    for (int i = 0; i < went; ++i) {
        const dp_link_relpacket& frame = link.retry[static_cast<std::size_t>(i)];
        link.sent.insert(first_from(link, sequence_of(frame)), frame);
    }
    link.retry.erase(link.retry.begin(), link.retry.begin() + went);
}

// The other end asked for the frames from first on (none it has shown it took): whatever
// acknowledgement named them was damaged or forged (or is older than the request), so they
// are kept until acknowledged again. A request for frames no longer kept ends the link when
// it comes again after a while: one damaged request can name any frame, a receiver that truly
// lacks one keeps asking for it, and nothing can give it that frame any more.
void asked_for(dp_link& link, std::int64_t first, std::int64_t count) {
    if (first < link.acked_through) {
        const auto end = first_from(link, link.acked_through);
        for (auto it = first_from(link, first); it != end; ++it) it->acked_at = -1;
        link.acked_through = std::max(first, link.sent_head);
    }
    if (first >= link.sent_head || link.cannot_recover) return;
    const double now = dp_getTimer();
    if (first != link.unkept_first) {
        link.unkept_first = first;
        link.unkept_time = now;
        return;
    }
    if (now - link.unkept_time < kUnkeptPatienceMs) return;
    link.cannot_recover = true;
    const std::int64_t last = std::min(link.sent_head, first + count) - 1;
    trace(dp_link_print(link) + " keeps asking for packets #" + rt::string(first) +
          (last > first ? "-" + rt::string(last) : "") +
          ", which are no longer kept: the link cannot recover.");
}

// Serves a request for count frames from first: the part the other end has shown it took is
// stale (a copy held back on the way, or a forgery: anyone can send a request from its
// address) and is cut off. What is left, if it names frames sent, shows the other end lives
// and lacks them: they are kept until acknowledged again, and those still kept go again, at
// most a burst of them from the first.
void resend_range(dp_link& link, std::int64_t first, std::int64_t count) {
    const std::int64_t end = std::min(first + count, link.send_sequence);
    first = std::max(first, link.taken_through);
    if (first >= end) return;
    link.last_control_time = dp_getTimer();
    asked_for(link, first, end - first);
    const auto from = first_from(link, first);
    const std::int64_t kept = link.sent.end() - from;
    count = std::min({end - first, kResendBurstMax, kept});
    if (count > 0) dp_link_sendRaw_many(link, &*from, static_cast<int>(count));
}

// A machine of the base protocol alone never acknowledges and asks for few of the frames it
// lacks: none for a lost frame 0, none "from" before its receive sequence is past 1, one gap
// request per receive sequence. So frames nobody has shown taken go again unasked, a short run
// from the oldest, once that one has stayed untaken a while: an other end that keeps pace
// with its acknowledgements has taken everything by then, and nothing goes. The hub link
// (which asks nothing either) and a joiner waiting for admission (whose admission goes again
// by its own rule) are left out, and so is an other end never heard at all, and a stream,
// which loses nothing.
void repeat_untaken(dp_link& l, double now) {
    if (g_dp_use_tcp || !l.resend_requests || l.role == g_dp_link_CTR_PRE || l.role == g_dp_link_CTR_HUB) {
        return;
    }
    std::int64_t from = l.taken_through;
    // Acknowledgements count only from an other end that keeps pace with them: one forged
    // acknowledgement must not hide the frames a machine that never acknowledges lacks.
    if (dp_link_acknowledges(l)) from = std::max(from, l.acked_through);
    if (from >= l.send_sequence || from != l.repeat_from) {
        l.repeat_from = from;
        l.repeat_from_time = now;
        return;
    }
    if (l.receive_sequence == 0 && !l.greeted) return;
    if (now - l.repeat_from_time <= kRepeatAfterMs || now - l.last_repeat_time <= kRepeatAfterMs) return;
    const auto it = first_from(l, from);
    const std::int64_t count = std::min(kRepeatFramesMax, static_cast<std::int64_t>(l.sent.end() - it));
    if (count <= 0) return;
    l.last_repeat_time = now;
    if (rt::truthy(g_dp_debug_rel)) {
        trace("Sending " + dp_link_print(l) + " packets #" + rt::string(from) + "+ again unasked.");
    }
    dp_link_sendRaw_many(l, &*it, static_cast<int>(count));
}

// The requests of one step, each in a buffer of its own until they all go.
std::vector<int> g_requests;

// One msg_resend for the run of count frames from first, sent with the step's others.
void ask_run(const dp_link& link, std::int64_t first, std::int64_t count) {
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

// The step's requests go in order, in as few system calls as it takes.
void send_requests(const dp_link& link) {
    if (g_requests.empty()) return;
    const std::vector<int> sizes(g_requests.size(), msg_resend_size);
    dp_link_sendRaw_buffers(link, g_requests.data(), sizes.data(), static_cast<int>(g_requests.size()));
    for (const int request : g_requests) rt::buffer_delete(request);
    g_requests.clear();
}

// A machine on the bare wire asks as the base protocol has it and no more: "from" the receive
// sequence once it is past 1, after a silence of more than twice the round trip and the
// margin, at most every kResendFromIntervalMs; otherwise one request per receive sequence for
// everything from the first missing frame to the one before the largest parked, none while
// the receive sequence is 0. No request is repeated, nothing acknowledged or sent unasked.
void bare_upkeep(dp_link& l, double now) {
    const std::int64_t r = l.receive_sequence;
    if (l.resend_requests && r > 1 && now - l.last_receive_time > 2 * l.rtt + kSilenceMarginMs &&
        now - l.last_resend_from_time > kResendFromIntervalMs) {
        if (rt::truthy(g_dp_debug_rel)) {
            trace("Asking " + dp_link_print(l) + " to send packets #" + rt::string(r) + "+ again.");
        }
        l.last_resend_from_time = now;
        send_control(l, msg_resend_from, r);
        return;
    }
    if (l.parked.empty() || std::max<std::int64_t>(l.last_gap_request, 0) == r) return;
    const std::int64_t f = l.parked.rbegin()->first;
    ask_run(l, r, f - r);
    l.last_gap_request = r;
    send_requests(l);
}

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
    ask_run(l, r, q - r);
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
            ask_run(l, expect, q - expect);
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
    const double now = dp_getTimer();
    if (!dp_net_acknowledges()) {
        bare_upkeep(l, now);
        return;
    }
    const std::int64_t r = l.receive_sequence;

    // What arrived is acknowledged, so the other end can let its copies go. A lost
    // acknowledgement is made good when the other end sends a frame again, or in a silence:
    // a sender that waits on its acknowledgements would otherwise wait for ever.
    const bool silent = now - l.last_receive_time > silence_limit(l) &&
                        now - l.last_resend_from_time > kResendFromIntervalMs;
    // The last gap closed: everything that arrived is in order now, and the sender's window
    // may be waiting on just this.
    const bool closed = l.gap_open && l.parked.empty();
    l.gap_open = !l.parked.empty();
    const double interval = ack_interval(l);
    const bool idle = !l.frame_came && r - l.last_ack >= kAckFramesIdle;
    l.frame_came = false;
    const bool fresh = r > l.last_ack && (r - l.last_ack >= kAckFrames || closed || idle ||
                                          now - l.last_ack_time > interval);
    // The latest acknowledgement is said again a few times while the last frame is recent: a
    // sender whose window is full sends nothing more, so an acknowledgement lost then would
    // otherwise wait for the silence. Not while a gap is open: its requests are on their way,
    // and the acknowledgement goes once it closes.
    const bool repeat = r > 0 && r == l.last_ack && l.ack_repeats_left > 0 && l.parked.empty() &&
                        now - l.last_ack_time > interval &&
                        now - l.last_receive_time <= kAckRepeatForMs;
    if (r > 0 && (fresh || l.ack_due || silent || repeat)) {
        send_control(l, msg_ack, r - 1);
        l.ack_repeats_left = repeat ? l.ack_repeats_left - 1 : kAckRepeats;
        l.last_ack = r;
        l.last_ack_time = now;
        l.ack_due = false;
    }

    // After a silence, everything from the first missing frame on. A link that has taken or
    // sent anything, or heard the other end's hello, asks, so a lost frame 0 is asked for like
    // any other.
    repeat_untaken(l, now);
    const bool in_use = r > 0 || l.send_sequence > 0 || l.greeted;
    if (l.resend_requests && in_use && silent) {
        if (rt::truthy(g_dp_debug_rel)) {
            trace("Asking " + dp_link_print(l) + " to send packets #" + rt::string(r) + "+ again.");
        }
        l.last_resend_from_time = now;
        send_control(l, msg_resend_from, r);
        return;
    }

    ask_for_gaps(l, now);
    send_requests(l);
}

void dp_link_resend_from(dp_link& link, std::int64_t first) {
    resend_range(link, first, link.send_sequence - first);
}

void dp_link_resend(dp_link& link, std::int64_t first, std::int64_t count) {
    resend_range(link, first, count);
}

void dp_link_release(dp_link& link, std::int64_t last) {
    // Nobody can have taken a frame that was never sent: such an acknowledgement is damaged or
    // forged.
    if (last >= link.send_sequence) return;
    // The acknowledged frames are marked. A frame goes when a later acknowledgement names it
    // again, more than the hold time after the first, and nothing asked for it in between: a
    // receiver that lacks it never names it, and asks for it instead (the store is in sequence
    // order, so the marked frames lead it).
    const double now = dp_getTimer();
    const bool said_again = last + 1 == link.acked_through;
    const auto named = first_from(link, last + 1);
    if (last >= link.acked_through) {
        // It names frames sent and not yet acknowledged: the other end lives (or a forger
        // guessed them; the session layer bounds what this buys).
        link.last_control_time = now;
        if (link.send_sequence - last <= kPacedAckFrames) ++link.paced_acks;
        for (auto it = first_from(link, link.acked_through); it != named; ++it) {
            if (it->acked_at < 0) it->acked_at = now;
        }
        link.acked_through = last + 1;
        link.acked_through_time = now;
        link.sent_when_acked = link.send_sequence;
    }
    // A frame let go this way was acknowledged beyond doubt, and with it every frame before
    // it, by an other end whose acknowledgements keep pace with our frames. From one that does
    // not, acknowledgements are damaged or forged, however often they come: its frames are let
    // go all the same (a receiver that lacks one asks for it within the hold), but not taken.
    const bool taken = dp_link_acknowledges(link);
    auto end = link.sent.begin();
    while (end != named && end->acked_at >= 0 && now - end->acked_at > dp_link_ack_hold_ms) {
        if (taken) link.taken_through = std::max(link.taken_through, sequence_of(*end) + 1);
        dp_link_let_go(link, *end);
        ++end;
    }
    link.sent.erase(link.sent.begin(), end);
    // The same acknowledgement said again, more than a round trip after it first came: the
    // receiver took nothing since, not even the frames that were on their way then. The last
    // of those may have been lost with nothing behind it to show the gap, and the receiver
    // would not ask for it before a silence: it goes again, once for each repetition, and the
    // receiver asks for whatever else it lacks.
    const std::int64_t probe = link.sent_when_acked - 1;
    if (said_again && probe > last && now - link.acked_through_time > std::max(link.rtt, 0.0)) {
        const auto it = first_from(link, probe);
        if (it != link.sent.end() && sequence_of(*it) == probe) dp_link_sendRaw_many(link, &*it, 1);
    }
}

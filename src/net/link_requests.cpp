// The service of the other end's requests: a kept frame goes out again when the receiver asks
// for it, from the sent store, and every frame that goes out again goes through one place.
#include <algorithm>
#include <vector>

#include "input/trace.h"
#include "lockstep/queries.h"
#include "net/link_budget.h"
#include "net/link_io.h"
#include "net/link_upkeep.h"
#include "runtime/strings.h"

namespace {

// How long a request for frames no longer kept must go on before it is said.
constexpr double kUnkeptPatienceMs = 1000;
// What the request service may send again: every frame the link sent earns one frame sent
// again, and time this many a second more (a lobby sends little, and its losses are asked
// for too), up to this many held in store. An honest receiver asks for what it lost, a small
// share of what was sent (or, after a stall, what was sent meanwhile, which the store covers),
// so it is served in full; forged requests in its name, at any rate, make the link send at
// most its own traffic again and a trickle: the rest are dropped for the price of a lookup,
// as junk would be.
constexpr double kAllowancePerSecond = 16;
constexpr double kAllowanceMax = 1024;
// A frame goes again on request no sooner than a round trip after it last went out (first
// sent, sent again on request or unasked): a request that comes sooner was made before that
// copy could have arrived, and the copy answers it. Anyone can send requests in the other
// end's name, at any rate and naming any first frame; so they make a frame go again at most
// once a round trip, and what the allowance holds is left for the frames the other end lacks.
// (But for a gap request, which ends at a frame the other end holds: it took that later frame
// without this one, so the first copy is gone, and a frame sent once goes at once.) At most
// this long (a machine of the base protocol asks "from" again no sooner than 500 ms after it
// last did, and must be served), and this long while no round trip is measured.
constexpr double kResendGapMaxMs = 500;
constexpr double kResendGapUnmeasuredMs = 250;
// A request for frames shown taken that names the same first frame past doubt is served all
// the same: the showing may have been wrong (a trip-time answer forged in the other end's name
// shows taken what never arrived), and a receiver that truly lacks a frame keeps asking for it
// at least once a second. Past doubt: for longer than two round trips and the margin (held
// back copies of one request arrive within moments of it), never sooner than the margin nor
// later than a second. A first frame not named so for this long is forgotten.
constexpr double kDoubtMaxMs = 1000;
constexpr double kDoubtForgetMs = 2000;
// Of an other end that does not acknowledge (serve_shown): at most this many first frames named
// by requests for frames shown taken are followed at once; past doubt a run of at most this many
// frames goes from one, at most this often; and frames shown taken go again on request at most
// this many a second, up to this many held in store.
constexpr std::size_t kDoubtsMax = 8;
constexpr double kShownAgainMs = 1000;
constexpr std::int64_t kShownRunMax = 8;
constexpr double kShownPerSecond = 8;
constexpr double kShownMax = 16;

// The frames below this number the other end has shown it took: those sent before a trip-time
// answer it gave, or acknowledged beyond doubt, and, from an other end whose acknowledgements
// keep pace with our frames (one of ours, which asks for a frame it lacks as soon as a later
// one comes), those it acknowledged.
std::int64_t shown_taken(const dp_link& link) {
    if (!dp_link_acknowledges(link)) return link.taken_through;
    return std::max(link.taken_through, link.acked_through);
}

// Where the service of a request for frames from first starts. A receiver names as the first
// frame the first it lacks, and it never showed that one taken: frames are delivered in order,
// so it answered no trip-time probe sent after it. A request whose first frame it has shown
// taken is a copy held back on the way, or forged (anyone can send one in its name, naming any
// frame), and of it only the frames not shown taken go: not those an end that keeps pace
// acknowledged either, which would go again while it holds them, out of the allowance its real
// requests draw on, and would have their acknowledgement taken back, held from release and the
// wait of the sender's own repeat restarted for as long as such requests came. A request whose
// first frame was not shown taken is served from that frame, acknowledged or not: an
// acknowledgement carries no check of its own, and a damaged one may name frames the other
// end lacks.
std::int64_t served_from(const dp_link& link, std::int64_t first) {
    return first >= link.taken_through ? first : shown_taken(link);
}

// How long after a frame last went out a request may send it again. A request that reaches
// the newest frame sent is no gap request; from an other end whose acknowledgements keep pace
// it comes only after a silence of twice the round trip and the margin, so the frames it lacks
// went out a round trip and the margin before it at least. Those sent since may only be
// waiting for their acknowledgement, which such an end says every 20 ms at most often: a
// request forged so, at any rate, sends none of them again. The round trip is the least of
// the last few measured: one that waited on a lost frame is no measure of the wait here.
double resend_gap(const dp_link& link, bool to_newest) {
    if (link.rtt < 0) return kResendGapUnmeasuredMs;
    double rtt = link.rtt;
    for (const double r : link.recent_rtts) rtt = std::min(rtt, r);
    const bool after_silence = to_newest && dp_link_acknowledges(link);
    return std::min(rtt + (after_silence ? dp_link_silence_margin_ms : 0), kResendGapMaxMs);
}

// The other end asked for the frames from first on (none it has shown it took): whatever
// acknowledgement named them was damaged or forged (or is older than the request), so they
// are kept until acknowledged again. A request for frames no longer kept ends the link when
// it comes again after a while: one damaged request can name any frame, a receiver that truly
// lacks one keeps asking for it, and nothing can give it that frame any more.
void asked_for(dp_link& link, std::int64_t first, std::int64_t count) {
    if (first < link.acked_through) {
        const auto end = dp_link_first_from(link, link.acked_through);
        for (auto it = dp_link_first_from(link, first); it != end; ++it) it->acked_at = -1;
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

// How long a first frame of requests for frames shown taken is named before it is past doubt.
double doubt_ms(const dp_link& link) {
    return std::clamp(2 * std::max(link.rtt, 0.0) + dp_link_silence_margin_ms,
                      dp_link_silence_margin_ms, kDoubtMaxMs);
}

// Whether the request for frames from first, some of them shown taken, is one the other end
// has kept making past doubt. Only the lowest first frame so named is followed: it is the one
// a receiver that truly lacks frames asks for again and again, and the one that holds it up.
// Once the other end has acknowledged past it (it has it, or a forger said so: then it is
// followed afresh when named again), or it has not been named for a while, it is forgotten.
bool asked_past_doubt(dp_link& link, std::int64_t first, double now) {
    const bool forgotten = link.doubted_first < 0 || link.acked_through > link.doubted_first ||
                           now - link.doubted_last > kDoubtForgetMs;
    if (forgotten || first < link.doubted_first) {
        link.doubted_first = first;
        link.doubted_since = now;
        link.doubted_last = now;
        return false;
    }
    if (first != link.doubted_first) return false;
    link.doubted_last = now;
    return now - link.doubted_since > doubt_ms(link);
}

// Whether one more frame shown taken may go again on request now: it is taken from the
// allowance of such frames.
bool shown_allowed(dp_link& link, double now) {
    link.shown_allowance =
        std::min(link.shown_allowance +
                     std::max(now - link.shown_allowance_time, 0.0) / 1000 * kShownPerSecond,
                 kShownMax);
    link.shown_allowance_time = now;
    if (link.shown_allowance < 1) return false;
    link.shown_allowance -= 1;
    return true;
}

// The frames of a request that go again, gathered from the store.
std::vector<dp_link_relpacket> g_due;

// Sends again the frames gathered, within the allowance.
void send_due(dp_link& link, double now) {
    const std::int64_t n = dp_link_resend_allowed(link, static_cast<std::int64_t>(g_due.size()), now);
    if (n > 0) dp_link_send_again(link, g_due.data(), static_cast<int>(n));
    g_due.clear();
}

// The frame is asked for too soon after it last went: it goes once the wait is out.
void mark_asked(dp_link& link, dp_link_relpacket& frame) {
    const std::int64_t q = dp_link_sequence_of(frame);
    frame.asked = true;
    link.asked_first = link.asked_first < 0 ? q : std::min(link.asked_first, q);
    link.asked_end = std::max(link.asked_end, q + 1);
}

// Sends again, of a burst of the kept frames from `from` up to end, those that did not go out
// within the wait (resend_gap), and for a gap request those sent once, no more than the
// allowance. Of a gap request, the others go once the wait is out: a machine of the base
// protocol asks for a gap once, and a round trip faster than the last measured must not lose
// its answer for good. A request that reaches the newest frame sent (to_newest) comes again
// while the other end lacks what it names.
void serve(dp_link& link, std::int64_t from, std::int64_t end, bool to_newest, double now) {
    const auto it = dp_link_first_from(link, from);
    const auto burst = it + std::min({end - from, dp_link_resend_burst_max,
                                      static_cast<std::int64_t>(link.sent.end() - it)});
    const double gap = resend_gap(link, to_newest);
    for (auto f = it; f != burst; ++f) {
        if ((!to_newest && !f->sent_again) || now - f->sent_at >= gap) {
            g_due.push_back(*f);
        } else if (!to_newest) {
            mark_asked(link, *f);
        }
    }
    send_due(link, now);
}

// Whether the first frame of a request for frames shown taken, from an other end that does not
// acknowledge, has been named past doubt. Every first frame so named is followed, up to a few
// at once (the one named longest ago makes way), each forgotten once not named for a while.
bool named_past_doubt(dp_link& link, std::int64_t first, double now) {
    auto& d = link.doubts;
    d.erase(std::remove_if(d.begin(), d.end(),
                           [now](const dp_link_doubt& x) { return now - x.last > kDoubtForgetMs; }),
            d.end());
    const auto it = std::find_if(d.begin(), d.end(),
                                 [first](const dp_link_doubt& x) { return x.first == first; });
    if (it != d.end()) {
        it->last = now;
        return now - it->since > doubt_ms(link);
    }
    if (d.size() >= kDoubtsMax) {
        d.erase(std::min_element(
            d.begin(), d.end(),
            [](const dp_link_doubt& x, const dp_link_doubt& y) { return x.last < y.last; }));
    }
    d.push_back({first, now, now});
    return false;
}

// From an other end that does not acknowledge (a machine of the base protocol alone, or one
// not yet proven), a request whose first frame it has shown taken is a copy held back on the
// way or forged, and none of its tail goes: an honest receiver names as the first frame the
// first it lacks. But a gap's first frame sent once goes at once (the receiver took a later
// frame without it, so that copy is lost), and the showing may have been forged too (a
// trip-time answer in its name): once the same first frame has been named past doubt, a run of
// a few frames from it goes, no more than once a second, each frame no sooner than a round trip
// after it last went. All of it out of an allowance of its own: whatever goes in spite of a
// showing takes nothing that a request for frames never shown taken needs, and a stream of such
// requests, at any rate and naming any frames, makes the link send a few frames a second, in
// bursts a second apart (to a machine of the base protocol every frame that comes is hearing
// us, and one that hears us all the time never asks "from" again).
void serve_shown(dp_link& link, std::int64_t first, std::int64_t end, bool gap, double now) {
    if (first < link.sent_head) return;
    const auto it = dp_link_first_from(link, first);
    if (it == link.sent.end() || dp_link_sequence_of(*it) != first) return;
    const bool lost_copy = gap && !it->sent_again;
    const bool past_doubt = named_past_doubt(link, first, now);
    if (!lost_copy && !(past_doubt && now - it->sent_at >= kShownAgainMs)) return;
    const double again_ms = resend_gap(link, false);
    const auto burst = it + std::min({end - first, past_doubt ? kShownRunMax : 1,
                                      static_cast<std::int64_t>(link.sent.end() - it)});
    for (auto f = it; f != burst; ++f) {
        if (f != it && now - f->sent_at < again_ms) continue;
        if (!shown_allowed(link, now)) break;
        g_due.push_back(*f);
    }
    const int n = static_cast<int>(g_due.size());
    if (n > 0) dp_link_send_again(link, g_due.data(), n);
    g_due.clear();
}

// Serves a request for the frames from first up to end, of an other end that does not
// acknowledge. The first frame of one for frames never shown taken is followed up
// (link_followup.cpp).
void serve_unacknowledging(dp_link& link, std::int64_t first, std::int64_t end, bool to_newest,
                           double now) {
    if (first < link.taken_through) {
        serve_shown(link, first, end, !to_newest, now);
        return;
    }
    dp_link_follow_up(link, first, now);
    if (!to_newest) link.repeat_gap = std::max(link.repeat_gap, first);
    link.last_control_time = now;
    link.asked_time = now;
    asked_for(link, first, end - first);
    serve(link, first, end, to_newest, now);
}

// Serves a request for count frames from first. Of an other end whose acknowledgements keep
// pace, the part it has shown it took is stale (a copy held back on the way, or a forgery:
// anyone can send a request from its address) and is cut off. What is left, if it names
// frames sent, shows the other end lives and lacks them. Those still kept go again, at most a
// burst of them from the first, each no sooner than a while after it last went; the stale part
// too once it has been asked for past doubt, though it still shows nothing of the other end.
// The first frame of a gap request leads the sender's own repeats until it is shown taken
// (link_repeat.cpp).
void resend_range(dp_link& link, std::int64_t first, std::int64_t count) {
    const std::int64_t end = std::min(first + count, link.send_sequence);
    if (first >= end) return;
    const double now = dp_getTimer();
    const bool to_newest = first + count >= link.send_sequence;
    if (!dp_link_acknowledges(link)) {
        serve_unacknowledging(link, first, end, to_newest, now);
        return;
    }
    if (!to_newest && first >= link.taken_through)
        link.repeat_gap = std::max(link.repeat_gap, first);
    std::int64_t from = served_from(link, first);
    if (from < end) {
        link.last_control_time = now;
        link.asked_time = now;
        asked_for(link, from, end - from);
    }
    // (Only while its first frame is kept: without it the rest is of no use to the other end.)
    if (first < link.taken_through && first >= link.sent_head &&
        asked_past_doubt(link, first, now)) {
        from = first;
    }
    if (from < end) serve(link, from, end, to_newest, now);
}

}  // namespace

std::int64_t dp_link_resend_allowed(dp_link& link, std::int64_t wanted, double now) {
    const double earned = static_cast<double>(link.send_sequence - link.resend_allowance_sequence) +
                          (now - link.resend_allowance_time) / 1000 * kAllowancePerSecond;
    link.resend_allowance = std::min(link.resend_allowance + std::max(earned, 0.0), kAllowanceMax);
    link.resend_allowance_sequence = link.send_sequence;
    link.resend_allowance_time = now;
    const auto n = std::clamp<std::int64_t>(wanted, 0, static_cast<std::int64_t>(link.resend_allowance));
    link.resend_allowance -= static_cast<double>(n);
    return n;
}

int dp_link_send_again(dp_link& link, const dp_link_relpacket* frames, int count) {
    const int went = dp_link_sendRaw_many(link, frames, dp_link_budget_frames(link, frames, count));
    // The frames that went are marked in the store (the caller's may be copies).
    const double now = dp_getTimer();
    for (int i = 0; i < went; ++i) {
        const std::int64_t q = dp_link_sequence_of(frames[i]);
        const auto it = dp_link_first_from(link, q);
        if (it == link.sent.end() || dp_link_sequence_of(*it) != q) continue;
        it->sent_at = now;
        it->sent_again = true;
        it->asked = false;
    }
    return went;
}

void dp_link_resend_from(dp_link& link, std::int64_t first) {
    resend_range(link, first, link.send_sequence - first);
}

void dp_link_resend(dp_link& link, std::int64_t first, std::int64_t count) {
    resend_range(link, first, count);
}

// Frames the other end has shown it took since are left out: one of ours whose acknowledgement
// was damaged asks again for what it still lacks.
void dp_link_serve_asked(dp_link& link, double now) {
    if (link.asked_first < 0) return;
    const auto end = dp_link_first_from(link, link.asked_end);
    auto it = dp_link_first_from(link, std::max(link.asked_first, shown_taken(link)));
    link.asked_first = link.asked_end = -1;
    const double gap = resend_gap(link, false);
    for (; it < end; ++it) {
        if (!it->asked) continue;
        if (now - it->sent_at < gap) {
            mark_asked(link, *it);
        } else {
            it->asked = false;
            g_due.push_back(*it);
        }
    }
    send_due(link, now);
}

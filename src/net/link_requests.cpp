// The service of the other end's requests: a kept frame goes out again when the receiver asks
// for it, from the sent store, and every frame that goes out again goes through one place.
#include <algorithm>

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
// A request for frames shown taken that names the same first frame past doubt is served all
// the same: the showing may have been wrong (a trip-time answer forged in the other end's name
// shows taken what never arrived), and a receiver that truly lacks a frame keeps asking for it
// at least once a second. Past doubt: for longer than two round trips and the margin (held
// back copies of one request arrive within moments of it), never sooner than the margin nor
// later than a second. A first frame not named so for this long is forgotten.
constexpr double kDoubtMaxMs = 1000;
constexpr double kDoubtForgetMs = 2000;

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
    const double doubt = std::clamp(2 * std::max(link.rtt, 0.0) + dp_link_silence_margin_ms,
                                    dp_link_silence_margin_ms, kDoubtMaxMs);
    return now - link.doubted_since > doubt;
}

// Serves a request for count frames from first: the part the other end has shown it took is
// stale (a copy held back on the way, or a forgery: anyone can send a request from its
// address) and is cut off. What is left, if it names frames sent, shows the other end lives
// and lacks them: they are kept until acknowledged again. Those still kept go again, at most
// a burst of them from the first, and no more than the allowance; the stale part too once it
// has been asked for past doubt, though it still shows nothing of the other end.
void resend_range(dp_link& link, std::int64_t first, std::int64_t count) {
    const std::int64_t end = std::min(first + count, link.send_sequence);
    const double now = dp_getTimer();
    std::int64_t from = std::max(first, link.taken_through);
    if (from < end) {
        link.last_control_time = now;
        asked_for(link, from, end - from);
    }
    // (Only while its first frame is kept: without it the rest is of no use to the other end.)
    if (first < end && first < link.taken_through && first >= link.sent_head &&
        asked_past_doubt(link, first, now)) {
        from = first;
    }
    if (from >= end) return;
    const auto it = dp_link_first_from(link, from);
    const std::int64_t kept = link.sent.end() - it;
    const std::int64_t wanted = std::min({end - from, dp_link_resend_burst_max, kept});
    const std::int64_t n = dp_link_resend_allowed(link, wanted, now);
    if (n > 0) dp_link_send_again(link, &*it, static_cast<int>(n));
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
    return dp_link_sendRaw_many(link, frames, dp_link_budget_frames(link, frames, count));
}

void dp_link_resend_from(dp_link& link, std::int64_t first) {
    resend_range(link, first, link.send_sequence - first);
}

void dp_link_resend(dp_link& link, std::int64_t first, std::int64_t count) {
    resend_range(link, first, count);
}

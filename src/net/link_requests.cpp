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

// Frames sent again for one request at most; the receiver asks for the rest when they are due.
constexpr std::int64_t kResendBurstMax = 256;
// How long a request for frames no longer kept must go on before it is said.
constexpr double kUnkeptPatienceMs = 1000;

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
    const auto from = dp_link_first_from(link, first);
    const std::int64_t kept = link.sent.end() - from;
    count = std::min({end - first, kResendBurstMax, kept});
    if (count > 0) dp_link_send_again(link, &*from, static_cast<int>(count));
}

}  // namespace

int dp_link_send_again(dp_link& link, const dp_link_relpacket* frames, int count) {
    return dp_link_sendRaw_many(link, frames, dp_link_budget_frames(link, frames, count));
}

void dp_link_resend_from(dp_link& link, std::int64_t first) {
    resend_range(link, first, link.send_sequence - first);
}

void dp_link_resend(dp_link& link, std::int64_t first, std::int64_t count) {
    resend_range(link, first, count);
}

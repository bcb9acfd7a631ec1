// The upkeep of a link on a machine of the base protocol alone.
#include <algorithm>

#include "net/link_io.h"
#include "net/link_upkeep.h"

// It asks as the base protocol has it and no more: "from" the receive sequence once it is past
// 1, after a silence of more than twice the round trip and the margin, at most every
// dp_link_resend_from_interval_ms; otherwise one request per receive sequence for everything
// from the first missing frame to the one before the largest parked, none while the receive
// sequence is 0. No request is repeated, nothing acknowledged or sent unasked.
void dp_link_bare_upkeep(dp_link& l, double now) {
    const std::int64_t r = l.receive_sequence;
    if (l.resend_requests && r > 1 && now - l.last_receive_time > 2 * l.rtt + dp_link_silence_margin_ms &&
        now - l.last_resend_from_time > dp_link_resend_from_interval_ms) {
        dp_link_ask_from(l, now);
        return;
    }
    if (l.parked.empty() || std::max<std::int64_t>(l.last_gap_request, 0) == r) return;
    const std::int64_t f = l.parked.rbegin()->first;
    dp_link_ask_run(l, r, f - r);
    l.last_gap_request = r;
    dp_link_send_asks(l);
}

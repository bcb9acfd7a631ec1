// The other end's acknowledgements, and what it has shown it took. The receiver acknowledges
// what it took, so the sender keeps only the frames in flight and those it releases once the
// acknowledgement is beyond doubt; an acknowledgement said again long after it first came
// shows the sender its last frames may be lost with nothing behind them, which the receiver
// cannot see.
#include <algorithm>

#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/base_protocol.h"
#include "net/link_io.h"
#include "net/link_upkeep.h"

namespace {

// An acknowledgement keeps pace when it names one of this many frames sent last.
constexpr std::int64_t kPacedAckFrames = 64;

}  // namespace

void dp_link_show_taken(dp_link& link, std::int64_t through) {
    link.taken_through = std::max(link.taken_through, std::min(through, link.send_sequence));
}

void dp_link_release(dp_link& link, std::int64_t last) {
    // Nobody can have taken a frame that was never sent: such an acknowledgement is damaged or
    // forged. And one from an other end that has not shown it receives our frames (it has not
    // echoed our token) may be anyone's: it keeps no pace, releases nothing and shows nothing
    // lost, so it takes nothing from a machine of the base protocol, which never acknowledges.
    // A machine of the base protocol alone reads every acknowledgement, as that protocol has it.
    if (last >= link.send_sequence || (!link.proven && !g_dp_net_bare_wire)) return;
    // The acknowledged frames are marked. A frame goes when a later acknowledgement names it
    // again, more than the hold time after the first, and nothing asked for it in between: a
    // receiver that lacks it never names it, and asks for it instead (the store is in sequence
    // order, so the marked frames lead it).
    const double now = dp_getTimer();
    const bool said_again = last + 1 == link.acked_through;
    const auto named = dp_link_first_from(link, last + 1);
    if (last >= link.acked_through) {
        // It names frames sent and not yet acknowledged: the other end lives (or a forger
        // guessed them; the session layer bounds what this buys).
        link.last_control_time = now;
        if (link.send_sequence - last <= kPacedAckFrames) ++link.paced_acks;
        for (auto it = dp_link_first_from(link, link.acked_through); it != named; ++it) {
            if (it->acked_at < 0) it->acked_at = now;
        }
        link.acked_through = last + 1;
        link.acked_through_time = now;
        link.sent_when_acked = link.send_sequence;
    }
    // A frame released this way was acknowledged beyond doubt, and with it every frame before
    // it, by an other end whose acknowledgements keep pace with our frames. From one that does
    // not, acknowledgements are damaged or forged, however often they come: its frames are
    // released all the same (a receiver that lacks one asks for it within the hold), but not
    // taken.
    const bool taken = dp_link_acknowledges(link);
    const double hold = g_dp_net_bare_wire && g_dp_net_release_on_ack ? -1 : dp_link_ack_hold_ms;
    auto end = link.sent.begin();
    while (end != named && end->acked_at >= 0 && now - end->acked_at > hold) {
        if (taken) dp_link_show_taken(link, dp_link_sequence_of(*end) + 1);
        dp_link_release_frame(link, *end);
        ++end;
    }
    link.sent.erase(link.sent.begin(), end);
    // The same acknowledgement said again, more than a round trip after it first came: the
    // receiver took nothing since, not even the frames that were on their way then. The last
    // of those may have been lost with nothing behind it to show the gap, and the receiver
    // would not ask for it before a silence: it goes again, once for each repetition (within
    // the allowance requests draw on: anyone can say an acknowledgement again), and the
    // receiver asks for whatever else it lacks.
    const std::int64_t probe = link.sent_when_acked - 1;
    if (said_again && probe > last && now - link.acked_through_time > std::max(link.rtt, 0.0)) {
        const auto it = dp_link_first_from(link, probe);
        const bool kept = it != link.sent.end() && dp_link_sequence_of(*it) == probe;
        if (kept && dp_link_resend_allowed(link, 1, now) > 0) dp_link_send_again(link, &*it, 1);
    }
}

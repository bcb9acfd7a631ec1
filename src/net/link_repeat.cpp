// The sender's own repeats. A machine of the base protocol alone never acknowledges and asks
// for few of the frames it lacks: none for a lost frame 0, none "from" before its receive
// sequence is past 1, one gap request per receive sequence. So frames nobody has shown taken
// go again unasked, a short run from the oldest, once that one has stayed untaken a while: an
// other end that keeps pace with its acknowledgements has taken everything by then, and
// nothing goes.
#include <algorithm>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "net/link_io.h"
#include "net/link_upkeep.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// When the oldest frame not shown taken has stayed so this long, a run of at most this many
// frames goes again, as often while it stays so. Every other run starts at the oldest: the
// frame the other end lacks is most often the first it has not shown taken (its trip-time
// answers show all before), and a copy of it lost on the way goes again two runs later, not a
// whole round later. The runs between go on from where the last of them ended, back to the
// oldest past the newest: the frame the other end lacks may lie further on, and a machine of
// the base protocol that asked for it once never asks again while frames keep coming, copies
// included: the runs reach it within a few seconds.
constexpr double kRepeatAfterMs = 1000;
constexpr std::int64_t kRepeatFramesMax = 16;

}  // namespace

// The hub link (which asks nothing either) and a joiner waiting for admission (whose
// admission goes again by its own rule) are left out, and so is an other end never heard at
// all, and a stream, which loses nothing.
void dp_link_repeat_untaken(dp_link& l, double now) {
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
        l.repeat_next = from;
        l.repeat_oldest = true;
        return;
    }
    if (l.receive_sequence == 0 && !l.greeted) return;
    if (now - l.repeat_from_time <= kRepeatAfterMs || now - l.last_repeat_time <= kRepeatAfterMs) return;
    const bool oldest = l.repeat_oldest;
    auto it = dp_link_first_from(l, oldest ? from : std::max(from, l.repeat_next));
    if (it == l.sent.end()) it = dp_link_first_from(l, from);
    const std::int64_t count = std::min(kRepeatFramesMax, static_cast<std::int64_t>(l.sent.end() - it));
    if (count <= 0) return;
    l.last_repeat_time = now;
    if (rt::truthy(g_dp_debug_rel)) {
        trace("Sending " + dp_link_print(l) + " packets #" + rt::string(dp_link_sequence_of(*it)) +
              "+ again unasked.");
    }
    const int went = dp_link_send_again(l, &*it, static_cast<int>(count));
    if (went <= 0) return;
    const std::int64_t past = dp_link_sequence_of(it[went - 1]) + 1;
    l.repeat_next = oldest ? std::max(l.repeat_next, past) : past;
    l.repeat_oldest = !oldest;
}

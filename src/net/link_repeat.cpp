// The sender's own repeats. A machine of the base protocol alone never acknowledges and asks
// for few of the frames it lacks: none for a lost frame 0, none "from" before its receive
// sequence is past 1, one gap request per receive sequence. So frames nobody has shown taken
// go again unasked, a short run from the oldest, once that one has stayed untaken a while: an
// other end that keeps pace with its acknowledgements has taken everything by then, and
// nothing goes.
#include <algorithm>
#include <vector>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "net/link_io.h"
#include "net/link_upkeep.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// When the oldest frame not shown taken has stayed so this long, a run of this many
// frames goes again, as often while it stays so. Every other run starts at the oldest: the
// frame the other end lacks is most often the first it has not shown taken (its trip-time
// answers show all before), and a copy of it lost on the way goes again two runs later, not a
// whole round later. The runs between go on from where the last of them ended, back to the
// oldest past the newest: the frame the other end lacks may lie further on, and a machine of
// the base protocol that asked for it once never asks again while frames keep coming, copies
// included: the runs reach it within a few seconds.
//
// But a frame it asked for by gap leads every run while it is not shown taken: such a machine
// holds every frame before it, and a match that waits for it stands still, sending nothing that
// could show it taken; the copies of frames it holds count as hearing us, so it asks for
// nothing more, and a run that reached the frame only every few seconds lost it twice at 5%
// loss before the other side of the match gave the silent one up. The highest frame so named
// leads: a request forged in its name can make one more frame go per run, and hide the real
// one from the lead but not from the runs.
//
// And while the oldest stays so, each run is twice as long as the last, up to a bound: the
// oldest a machine of the base protocol has shown taken may lag far behind what it holds (a
// trip-time answer lost, none since: the match stands still), so the first runs send it only
// frames it holds, while its one request for the frame past them was lost too.
constexpr double kRepeatAfterMs = 1000;
constexpr std::int64_t kRepeatFramesFirst = 16;
constexpr std::int64_t kRepeatFramesLongest = 64;

// The frame a gap request named, while it is kept and not shown taken (from: the oldest not
// shown taken); otherwise the end of the store.
std::vector<dp_link_relpacket>::iterator gap_asked(dp_link& l, std::int64_t from) {
    if (l.repeat_gap < from) return l.sent.end();
    const auto it = dp_link_first_from(l, l.repeat_gap);
    return it != l.sent.end() && dp_link_sequence_of(*it) == l.repeat_gap ? it : l.sent.end();
}

// The frames of a run, gathered from the store.
std::vector<dp_link_relpacket> g_run;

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
    // acknowledgement must not hide the frames a machine that never acknowledges lacks. Nor
    // may trip-time answers in its name, which anyone who sees the traffic can send: the runs
    // start no later than the floor the session keeps.
    if (dp_link_acknowledges(l)) {
        from = std::max(from, l.acked_through);
    } else if (l.role == g_dp_link_CTR_CURRENT) {
        from = std::min(from, l.repeat_floor);
    }
    if (from >= l.send_sequence || from != l.repeat_from) {
        l.repeat_from = from;
        l.repeat_from_time = now;
        l.repeat_next = from;
        l.repeat_oldest = true;
        l.repeat_runs = 0;
        return;
    }
    if (l.receive_sequence == 0 && !l.greeted) return;
    if (now - l.repeat_from_time <= kRepeatAfterMs || now - l.last_repeat_time <= kRepeatAfterMs) return;
    const bool oldest = l.repeat_oldest;
    auto it = dp_link_first_from(l, oldest ? from : std::max(from, l.repeat_next));
    if (it == l.sent.end()) it = dp_link_first_from(l, from);
    const std::int64_t longest =
        std::min(kRepeatFramesFirst << std::min(l.repeat_runs, 2), kRepeatFramesLongest);
    std::int64_t count = std::min(longest, static_cast<std::int64_t>(l.sent.end() - it));
    if (count <= 0) return;
    auto lead = gap_asked(l, from);
    if (lead >= it && lead < it + count) lead = l.sent.end();
    const bool led = lead != l.sent.end();
    l.last_repeat_time = now;
    if (rt::truthy(g_dp_debug_rel)) {
        trace("Sending " + dp_link_print(l) + " packets " +
              (led ? "#" + rt::string(l.repeat_gap) + " and " : "") + "#" +
              rt::string(dp_link_sequence_of(*it)) + "+ again unasked.");
    }
    g_run.clear();
    if (led) {
        g_run.push_back(*lead);
        count = std::min(count, longest - 1);
    }
    g_run.insert(g_run.end(), it, it + count);
    const int went = dp_link_send_again(l, g_run.data(), static_cast<int>(g_run.size())) - (led ? 1 : 0);
    g_run.clear();
    if (went <= 0) return;
    const std::int64_t past = dp_link_sequence_of(it[went - 1]) + 1;
    l.repeat_next = oldest ? std::max(l.repeat_next, past) : past;
    l.repeat_oldest = !oldest;
    ++l.repeat_runs;
}

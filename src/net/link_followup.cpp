// Follow-ups: a frame that an other end which never acknowledges asked for goes to it again a
// few times, on a clock of its own. Such an end (a machine of the base protocol alone) asks for
// a gap once, and "from" a frame only after a silence that any frame breaks; its trip-time
// answers are all that shows what it took, and anyone who sees the traffic can send those in
// its name. A forged answer that shows taken a frame it lacks keeps that frame out of the
// sender's own repeats (link_repeat.cpp), and the probes it brings, new frames, keep the end
// from asking again. So the first frame of each of its requests, when it had not shown it took
// that frame, goes again a second, two and three seconds after the request came, whatever
// trip-time answers show meanwhile and out of no allowance a stream of requests spends: only
// the loss of every copy then holds a match. (A request in spite of a showing, a stale copy's
// or a forger's, is followed up by nothing: the repeats' floor, trip_time.h, sees to the frame
// a machine that stands still lacks.)
//
// But in a match, a frame the end's own inputs have shown it took goes no more: one already
// shown taken when its latest input came (the repeats' floor is past it). To such an end a
// copy of a frame it holds is a frame heard, which puts off its asking "from" after a silence,
// its quick way out of a stand-still whose request or answer was lost. At 5% loss it asks for
// about two gaps a second, and the follow-ups of frames it had taken since came every few
// hundred milliseconds: an honest match with it played 6% slower. A forger cannot move the
// floor past a frame the end lacks: the end says no input while it stands still on it, and
// while it still says them, each of its frames takes back the numbers a forged answer took.
#include <algorithm>
#include <limits>

#include "net/link_io.h"
#include "net/link_upkeep.h"

namespace {

// When the follow-ups go, after the request; none goes within this long of the frame's last
// going out (a run of the sender's repeats, or a request's answer, may have sent it just now).
constexpr double kFollowupEveryMs = 1000;
constexpr int kFollowupsEach = 3;
constexpr double kFollowupSpacingMs = 500;
// At most this many frames are followed up at once: later requests, forged or not, displace
// none of them.
constexpr std::size_t kFollowupsMax = 32;

}  // namespace

void dp_link_follow_up(dp_link& link, std::int64_t q, double now) {
    if (dp_link_acknowledges(link) || q < link.sent_head || q >= link.send_sequence) return;
    auto& f = link.followups;
    if (f.size() >= kFollowupsMax ||
        std::any_of(f.begin(), f.end(), [q](const dp_link_followup& x) { return x.sequence == q; })) {
        return;
    }
    f.push_back({q, now, 0});
}

void dp_link_send_followups(dp_link& link, double now) {
    auto& f = link.followups;
    if (f.empty()) return;
    if (dp_link_acknowledges(link)) {
        f.clear();
        return;
    }
    for (auto x = f.begin(); x != f.end();) {
        if (now - x->asked_at < kFollowupEveryMs * (x->sent + 1)) {
            ++x;
            continue;
        }
        const auto it = dp_link_first_from(link, x->sequence);
        if (it == link.sent.end() || dp_link_sequence_of(*it) != x->sequence) {
            x = f.erase(x);
            continue;
        }
        const bool taken_by_input = link.repeat_floor != std::numeric_limits<std::int64_t>::max() &&
                                    x->sequence < link.repeat_floor;
        if (!taken_by_input && now - it->sent_at >= kFollowupSpacingMs) {
            dp_link_send_again(link, &*it, 1);
        }
        if (++x->sent >= kFollowupsEach) {
            x = f.erase(x);
        } else {
            ++x;
        }
    }
}

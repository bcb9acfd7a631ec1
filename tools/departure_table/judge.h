// What every row must show, from the lines each machine wrote and when it ended:
//
// - No split: every machine that plays to the end ends on the same frame with the same check.
//   Only a leave on purpose beside a machine of the base protocol may part the match (that
//   machine applies the leave at the frame it stands on, ours a delay after the leaver's), or
//   a departure under a host of the base protocol (our machine that gives up on one gone says
//   it leaves, and no host decides a frame for all), and then every machine on each side says
//   `desync` and ends or plays on, none hangs.
// - A stall up to kStallKeptMs costs nobody his place: nobody leaves, all end alike.
// - After a death (a kill, a stall of 8 s, a cut) under a host of ours that lives, one machine
//   (a cut: one of the two) is let go, and with it every machine of the base protocol (none
//   can take a departure at an agreed frame); the survivors play on (`left`) within kPlayOnMs
//   of it, kPlayOnLossyMs through loss, kCutResolvedMs after a cut.
// - Every machine let go ends within kLetGoEndsMs of the host's decision and says why
//   (`error <key>`); a machine of ours whose host is gone or stands still ends within
//   kHostLostEndsMs of the event, and within kDeadHostEndsMs of its host's death, having
//   heard nothing from it for the silence limit.
// - No process hangs to its limit, except a machine of the base protocol that waits as that
//   protocol has it: it watches nobody's silence in a match, so when its host dies, it is cut
//   off from its host, or it is the host and a joiner is gone, it waits; the tool ends it and
//   counts that as expected.
#pragma once

#include <string>
#include <vector>

#include "play.h"

namespace departures {

inline constexpr double kStallKeptMs = 5000;
inline constexpr double kPlayOnMs = 12000;
inline constexpr double kPlayOnLossyMs = 15000;
inline constexpr double kCutResolvedMs = 15000;
inline constexpr double kLetGoEndsMs = 15000;
inline constexpr double kHostLostEndsMs = 15000;
inline constexpr double kDeadHostEndsMs = 10000;

struct Verdict {
    bool pass = true;
    std::string outcome;  // how each machine ended
    std::string times;    // when, in seconds after the event
    std::vector<std::string> why;  // each failed check
};

Verdict judge(const Record& rec);

}  // namespace departures

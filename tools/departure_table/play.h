// Plays one row: the host, the relay every datagram crosses (it stands for the host, and for
// each joiner a port of its own), the joiners one by one; then, once every machine has started
// the match, the row's event; then it waits for every machine to end, and ends those that
// cannot (a machine of the base protocol waiting for a host gone or a machine cut off, or a
// machine hung) when the others are done.
#pragma once

#include <string>
#include <vector>

#include "processes.h"
#include "rows.h"

namespace departures {

// The match every row plays, at the game's pace of 50 frames a second.
inline constexpr int kFrames = 1250;
inline constexpr int kEventAfterMs = 4000;  // the event, after every machine started
inline constexpr int kLeaveFrame = 200;     // a leave on purpose: about as far in
// Each machine's own limit: a machine still in its match then says `error time_limit`.
inline constexpr int kLimitMs = 75000;
inline constexpr int kLossyLimitMs = 90000;
inline constexpr int kLobbyMs = 30000;   // for the lobby, up to the match's start everywhere
inline constexpr int kSettleMs = 7000;   // a machine's linger at its end, and some more
// Once every machine of ours has ended, one that has stood on one frame this long is waiting
// for good, and is ended: its match (if it has one) is with machines gone.
inline constexpr int kStuckMs = 10000;
// ... but no sooner than this after the event and after the host's last decision: what tells
// a machine it was let go may take up to 15 s.
inline constexpr int kToldMs = 16000;
// ... and a machine of the base protocol only once it has stood still for twice the longest
// recovery (base_recovery_ms) of a machine of the match meanwhile: a frame lost is the base
// protocol's own to get back, however slowly, and a machine may wait on another's recovery.
inline constexpr int kRecoveriesWaited = 2;

// How long a machine of the base protocol may stand still before it gets a lost frame back by
// itself, given the longest round trip its links last measured (its progress lines say it):
// once it has heard nothing from the other end for twice that and the margin it asks for
// everything from the first frame it lacks (again every half second while the silence lasts),
// and the frame comes a round trip later; a second more, as its progress lines come once a
// second. After a stall its round trip to the stopped machine is about the stall's length (a
// probe that went before it was answered after it), so a stall of 4.5 s costs it up to about
// 14.5 s.
double base_recovery_ms(double rtt_ms);

struct Setup {
    std::string netpeer;
    std::string relay;
    std::string traces;  // a folder to keep each machine's trace in, or empty
    int repeat = 0;      // which run of the table (the relay's seed changes with it)
};

struct Machine {
    Process proc;
    bool strict = false;
};

// What happened, for the judge: each machine's lines and end, on the row's clock.
struct Record {
    Row row;
    std::vector<Machine> machines;
    std::string setup_failure;  // the match never started, and why
    double start_ms = -1;       // every machine had started the match
    double event_ms = -1;       // the kill, the stop, the cut, or the leaver's last frame
    double all_done_ms = -1;    // every machine had ended (some maybe by the tool)
    int limit_ms = 0;
};

Record play_row(const Row& row, const Setup& setup);

}  // namespace departures

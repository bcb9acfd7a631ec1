// The table: which machines play (ours, or machines of the base protocol alone: `netpeer
// --strict`), what happens to one of them, and through how lossy a relay.
#pragma once

#include <string>
#include <vector>

namespace departures {

enum class Event {
    kill,      // SIGKILL
    stall2,    // SIGSTOP, then SIGCONT 2 s later
    stall45,   // ... 4.5 s later
    stall8,    // ... 8 s later
    cut_one,   // the target's datagrams to its partner are lost from then on
    cut_two,   // both ways
    leave,     // the target leaves on purpose at a frame (`--leave-at`)
};

struct Row {
    int id = 0;
    // One letter a machine, the host first, then the joiners in the order they join: `O` ours,
    // `S` a machine of the base protocol alone.
    std::string lineup;
    Event event = Event::kill;
    int target = 0;  // the machine the event strikes: 0 the host, 1.. the joiners
    bool lossy = false;
    bool quick = false;  // one of the few rows the test suite plays
    // The input delay the host sets, in frames; 0: the lobby's own, from the trip times (a
    // frame or two on loopback), so a machine's inputs run out soon after it stops.
    int delay = 8;
};

const char* event_name(Event e);
// The stop's length in ms for a stall, else 0.
int stall_ms(Event e);
bool is_stall(Event e);
bool is_cut(Event e);

// The machine a cut parts the target from: the first joiner for the host, else the other of
// the first two joiners.
int cut_partner(const Row& r);

// Whether machine `m` is a machine of the base protocol alone.
bool strict(const Row& r, int m);

// Every row, numbered from 1. Each event strikes the host and a joiner, each ours and of the
// base protocol, at each loss; the other machines take the lineups in turn, so every lineup
// comes at each loss too. A few rows of four machines follow.
std::vector<Row> table();

// "H" for the host, "J1", "J2", ... for the joiners.
std::string machine_name(int m);

}  // namespace departures

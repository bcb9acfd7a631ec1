// The frame flow: the heart of the lock-step library. The host object forwards its events to
// the drivers (net/drivers.h); while a match runs, every room step is a pacing step, and a
// lock-step frame advances only when every player's input for it is there. Between two frames
// the game world is frozen (every instance but the host object deactivated, nothing drawn), so
// the game moves only in the steps in which a frame advances, and identically on every peer.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "lockstep/player.h"

// --- Frame pacing ---
// One room step of a running match: true when a frame's turn has come and every input is there
// (the pacing counters start the next wait; the caller plays the frame); in the first step
// after an advance, catches up on slow steps and freezes the game.
bool dp_flow_pace();
// Offline always; online when every remote player has a state queued.
bool dp_flow_canAdvance();
// The pacing counters start afresh.
void dp_flow_reset();

// --- Frame advance ---
// A lock-step frame is played in two halves, with the network's part between them (the frame
// as a machine of a match plays it is dp_flow_next, net/drivers.h).
// The first half: the check value, every player's input step, the desync check and the game's
// input callback. A machine whose check value parted from ours has its players dropped when
// the flow drops on desync; their uids are returned, for the caller to close their links.
std::vector<double> dp_flow_play();
// The second half: the counters, the un-freeze and the game's frame callback.
void dp_flow_finish();
// The frame counter one further, and the library's time with it: floor(1000 / frame rate x
// frame). Outside a match it counts room steps.
void dp_flow_count_frame();

// --- Flow start and end ---
// Starts lock-step play on this machine: every occupied slot gets a clean start and the input
// delay's worth of empty states; then the game's start callback runs (or, without one, the
// next room follows). An online start plays with an input delay of at least 1. A hub client
// is closed by whoever starts the match, before this.
void dp_flow_start();
// Ends the match on this machine; always true.
bool dp_flow_closeInner();

// --- Game freezing ---
void dp_flow_deactivateGame();
// Re-activates a frozen game by the current freeze mode and marks it active.
void dp_flow_activateGame();
// Switches how the game is frozen between lock-step frames: 1 every instance, 2 the instances
// that were active at the freeze, anything else nothing (only the flag moves).
void dp_flow_changeDeactivationMode(double mode);

// --- The walk over the occupied slots of a slot table ---
// Its length is fixed when it is made, so slots appended later are not visited.
struct dp__Player_ActivePlayerIterator {
    const std::vector<dp_player_ref>* list = nullptr;
    double position = -1;  // -1: before the first slot
    double length = 0;
    dp_player_ref current;
};
std::shared_ptr<dp__Player_ActivePlayerIterator> dp__Player_ActivePlayerIterator_create(
    const std::vector<dp_player_ref>& list);
void dp__Player_ActivePlayerIterator_new(dp__Player_ActivePlayerIterator& self,
                                         const std::vector<dp_player_ref>& list);
// Moves to the next occupied slot: true with `current` and `position` set, false (current
// null) once the walk has passed its length.
bool dp__Player_ActivePlayerIterator_next(dp__Player_ActivePlayerIterator& self);

// --- Game-buffer channel ---
// Queues a copy of the buffer's bytes 0 .. size-1 (default: up to its position) on the local
// player of the slot (default: the first local one); it comes back to the game on every peer
// in the frame that plays that player's next state. False, copying nothing, for an empty or
// remote slot or a size below 1.
bool dp_buffer_send(int buffer, std::optional<double> slot = std::nullopt,
                    std::optional<double> size = std::nullopt);
// The game buffers carried by the slot's current state; 0 for an empty slot.
double dp_buffer_count(double slot);
// The k-th of them (k from 0; of the buffers sent between two frames, the last sent comes
// first), valid this frame and the next; the game must not delete it.
std::optional<int> dp_buffer_id(double slot, double k);
// Its size in bytes; 0 where dp_buffer_id has none.
double dp_buffer_size(double slot, double k);

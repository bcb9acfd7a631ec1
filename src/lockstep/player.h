// A lobby slot's player and the slot table. Everything the lock-step flow keeps per player
// lives here: its machine's uid, its name and control scheme, its queue of input states still
// to be played, the played and polled states, and the chat texts and game buffers waiting to
// ride in its next local state.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "lockstep/state.h"

struct dp_scheme;

struct dp_player {
    double uid = -1;                         // machine that controls the player
    std::string alias;                       // display name
    std::shared_ptr<dp_scheme> inputScheme;  // local players only; null = default bindings
    std::deque<dp_state_ref> stateQueue;     // states still to be played, oldest first
    dp_state_ref polledPrevious;             // the local poll of the frame before
    dp_state_ref polled;                     // the latest local poll; never sent
    dp_state_ref currentState;               // played in the current frame
    dp_state_ref previousState;              // played in the frame before
    std::deque<std::string> textQueue;       // chat texts waiting to leave, oldest first
    std::vector<int> bufferQueue;            // game buffers waiting to leave, owned here
    bool viewed = false;                     // watched on this machine
    double reserved11 = 0;
    double reserved12 = 0;
    bool destroyed = false;
    bool inSync = true;  // its check values agree with the reference player's
};
using dp_player_ref = std::shared_ptr<dp_player>;

void dp_player_init();
dp_player_ref dp_player_create();
void dp_player_new(dp_player& player);
// Releases everything the record owns; a second call is refused with an error line. The
// caller empties the slot.
void dp_player_destroy(dp_player& player);
// Frees the played and queued states and queued buffers and empties the text queue; the
// record stays usable.
void dp_player_destroyStates(dp_player& player);
// Destroys every player and leaves a table of no slots.
void dp_player_reset();
// Resizes the table from its end; the players of removed slots are destroyed.
double dp_player_set_count(double n);

// One lock-step frame of a player (player_step.cpp).
void dp_player_next(dp_player& player, int slot);

// The player in a slot, null for an empty slot or an index outside the table (the index is
// truncated toward zero first).
dp_player_ref dp_player_at(double slot);

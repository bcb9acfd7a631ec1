// One player's input for one lock-step frame: every control's value, the same values in the
// quantised form that travels between peers, the chat text and game buffers riding with the
// frame, and the frame's check value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lockstep/records.h"

struct dp_scheme;

struct dp_state {
    dp_type_vector buttons;       // by button definition index; 0 or 1 once polled or decoded
    dp_type_vector axes;          // -1 .. 1
    dp_type_vector positions;     // within each position's bounds once polled or decoded
    dp_type_vector netAxes;       // quantised axes
    dp_type_vector netPositions;  // quantised positions, 0 or more
    std::string text;             // chat text of this frame; empty = none
    // Game buffer handles riding with this frame, owned by the state. When a player's step
    // loads its queued buffers, the newest comes first (see dp_player_next), on every peer.
    std::vector<int> buffers;
    double seed = -1;  // check value of the frame the state was polled in; -1 = none
    bool destroyed = false;
};
using dp_state_ref = std::shared_ptr<dp_state>;

// Sized by the control counts as they stand now; all 0, empty text and buffers, seed -1.
dp_state_ref dp_state_create();
void dp_state_new(dp_state& state);
// Back to the creation values, keeping the vector sizes; the buffers are deleted.
void dp_state_clear(dp_state& state);
// A new state with src's values (decoded from its quantised values when fromWire); its text
// and buffers are empty.
dp_state_ref dp_state_clone(const dp_state& src, bool fromWire);
// dst takes src's button values, its axis and position values (plain, or decoded from the
// quantised ones when fromWire) and its seed; dst's text and buffers stay.
void dp_state_setTo(dp_state& dst, const dp_state& src, bool fromWire);
// Releases the vectors and deletes the buffers; a second call does nothing.
void dp_state_destroy(dp_state& state);
// By control id; an id with no button reads 0 and writes nothing.
double dp_state_get_button(const dp_state& state, double id);
void dp_state_set_button(dp_state& state, double id, double value);

// Polling (every defined control through the scheme, or its default input when the scheme
// has none or there is no scheme) and quantisation.
void dp_state_poll(dp_state& state, const std::shared_ptr<dp_scheme>& scheme = nullptr,
                   int slot = -1);
void dp_state_netSet(dp_state& state);
void dp_state_netRead(dp_state& state);

// The longest chat text a state carries, in characters: the game's chat line takes no more,
// and a longer one from the wire is cut, so no peer draws more than any other.
inline constexpr int dp_state_text_max = 100;
// A text as a state carries it: up to its first zero byte (the wire form ends it there) and
// at most dp_state_text_max characters.
std::string dp_state_text_cut(const std::string& text);

// The wire form. Writing appends at the buffer's position. Reading fills a fresh state from
// the buffer's position up to `end` (the buffer's size when negative), and answers false,
// leaving the state cleared, when those bytes do not hold a whole state: every count and size
// is checked against the bytes left before anything is read or made.
void dp_state_write(const dp_state& state, int buffer);
bool dp_state_read(dp_state& state, int buffer, int end = -1);
// The state message (kind 42) by which a frame sends a local player's new state to every
// peer: the buffer rewound, then the kind, the slot as one byte and the state's wire form.
// The link layer reads it (dp_net_packet__state_read).
void dp_net_packet__state_write(int buffer, int slot, const dp_state& state);

// One line for debug output: every control's name and value, the text and the buffers.
std::string dp_state_print(const dp_state& state);

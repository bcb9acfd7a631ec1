// `setup_buffer`: the message each machine sends once per match, on behalf of its first local
// player, through the library's game-buffer channel, so every machine reads it in the same
// lock-step frame. Bytes (little-endian): u8 kind 1, s8 the sender's chosen character (-1 for
// a random one), and online the sender's 53-byte progress record.
//
// A peer's message is untrusted: it is read only when it holds every byte it claims, and its
// character only when it is -1 or a selectable id.
#pragma once

#include "game/progress_record.h"

constexpr int setup_buffer_kind = 1;

// Sends this machine's message (the in-match menu does this once per match).
void setup_buffer_send();
// Reads the k-th game buffer of the slot's current state: when it is a whole setup message,
// every slot of the sender's machine among the first `players` takes its character, and
// online its progress record is merged into the game record. False when the buffer is not a
// setup message or is short (the latter with a trace line).
bool setup_buffer_apply(int slot, int k, int players);
// A character as a message or the profile may carry it: -1 or a selectable id; anything else
// becomes -1.
double character_choice_checked(double c);

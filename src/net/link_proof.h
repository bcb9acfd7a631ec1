// The proof that the other end of a link receives what we send. Anyone can send a datagram
// with another machine's address as its source, so what comes from an address does not show
// that the address wants our answers. A link of ours sends the other end a random token in a
// frame (msg_link_proof, one of our additions to the base protocol); only a machine that
// receives our frames knows it, and ours echoes it back. Once the echo came, the link is
// proven: its acknowledgements count, and what it may be sent again is no longer bounded by
// what came from its address (link_budget.h). A machine of the base protocol alone drops the
// token unread, as it drops every message it does not know, and its links are never proven.
#pragma once

#include <cstdint>

#include "net/link.h"

// The message: u8 code, u8 kind, u32 token (low half), u32 token (high half), u32 taken. A
// token carries 0 as taken; its echo, the number of frames the echoing end had taken then,
// which counts as an acknowledgement of them (a forger cannot echo the token).
inline constexpr int msg_link_proof = 249;
inline constexpr int msg_link_proof_size = 14;
inline constexpr int dp_link_proof_token = 0;
inline constexpr int dp_link_proof_echo = 1;

// Sends the link's token, once per link; nothing on the bare wire or over streams.
void dp_link_proof_send(const dp_link_ref& link);
// Before the first frame of a current link that is not joining: its token goes first, so the
// proof does not wait behind a window of frames, whose losses it alone lets go again freely.
void dp_link_proof_before_first(const dp_link_ref& link);
// The per-step part of the upkeep: a current link that has sent a frame and whose other end is
// known to take them (it answered, or this end is not still joining) sends its token.
void dp_link_proof_update(const dp_link_ref& link);
// A message delivered on the link: true when it was ours to take (a token, echoed at once, or
// an echo); then it goes to no handler. On the bare wire nothing is taken.
bool dp_link_proof_take(const dp_link_ref& link, int message);

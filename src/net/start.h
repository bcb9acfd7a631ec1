// The start handshake: the server asks every client to start, times each echo, then tells
// each client how long to wait and with which seed, so every machine starts its flow at about
// the same moment with the same generator state.
#pragma once

#include <cstddef>
#include <memory>

#include "net/protocol.h"

struct dp_link;

// The longest a start may keep this machine waiting, whatever a reply time or a message
// says: the window stands still meanwhile.
inline constexpr double dp_net_start_wait_max = 3000;
// How long the server waits for every client's echo before it gives the start up.
inline constexpr double dp_net_start_timeout = 10000;
// The key the game's error callback gets when the server gives a start up.
inline constexpr const char* dp_net_start_timeout_key = "start_timeout";

// True while the server's start request is out and the flow has not started.
bool dp_net_start_is_pending();
// The server's side of one echo (msg_start_request from a client).
void dp_net_start_reply_handle(const std::shared_ptr<dp_link>& link);
// The client's side of msg_start_request: the echo. From then on the client keeps the input
// states that come before its own start.
void dp_net_start_request_handle(const std::shared_ptr<dp_link>& link);
// An input state (msg_state, `in` just after the code) that reached a client before its flow
// started: a peer that got its msg_start sooner is already playing. Kept until the flow
// starts, then queued in order; dropped when no start is coming.
// At most 8192 of them, in 4 MB at most, none larger than a state message can be.
void dp_net_start_early_state(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
// The bytes of the early states kept now.
std::size_t dp_net_start_early_bytes();
// The client's side of msg_start.
void dp_net_start_handle(dp_msg_reader& in);
// The client's side of msg_flow_end outside a match: the server gave up the start this client
// echoed. The client forgets it and its game hears the same key as the server's; the lobby
// stays open. Nothing happens when no start was coming.
void dp_net_start_off_handle();
// Forgets a start this client was told of (the lobby closes).
void dp_net_start_forget();
// Per step on the server: a start whose echoes have not all come within the time-out is
// given up, and every client is told so (msg_flow_end before any msg_start), so none waits
// for it.
void dp_net_start_update();
// Waits, clamped to 0 .. dp_net_start_wait_max (a machine of the base protocol alone: to
// 0 .. dp_net_start_timeout, which is as told from any server of ours).
void dp_net_start_wait(double ms);

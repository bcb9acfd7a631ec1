// The link layer's entry points that the match life cycle and the event drivers call, and the
// lobby as one machine sees it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "lockstep/state.h"
#include "net/link.h"
#include "net/hub.h"
#include "net/lists.h"

// The network layer's start-up: the handlers of the links' roles, no links, no hub entries;
// and a game restart lets go of the sockets' links. Call once at program start, before the
// library starts (dp_setup).
void dp_net_install();

void dp_net_init();
void dp_lobby_open();
void dp_lobby_close();
void dp_lobby_reset();
void dp_net_reset();
double dp_lobby_slot_release(double slot);
bool dp_lobby_set_input_delay(double frames);

// True while a joiner's server link is still connecting.
bool dp_get_is_connecting();
// Opens the host's socket; false (nothing left open) when the port is taken.
bool dp_net_host(int port);
// Resolves the address to a dotted quad, opens a socket, makes the server link and sends the
// admission request; false (nothing left open) when any of it fails.
bool dp_net_join(const std::string& address, int port);
// One networking event: kind 1 data, 2 incoming stream connection, 3 connect result (size 1:
// connected), 4 disconnection.
void dp_net_handle(int kind, const std::string& url, double port, int socket, int buffer,
                   int size);
// Once per step, before the step's datagrams: the joiner's time-out, the admission queue's,
// and every link's upkeep.
void dp_net_update();
void dp_net_queue_update();

// Sends the message to every current link; the number of links that took it at once.
int dp_net_current_send(int buffer, std::optional<int> size = std::nullopt);
// Destroys every current link (telling the other ends when notify) and empties the list.
void dp_net_current_clear(bool notify);
// Takes the link out of the current links, closing it without a notice unless this machine
// closed it already.
void dp_net_current_remove(const dp_link_ref& link);

// The state message (kind 42, written by the core's dp_net_packet__state_write): the reader
// takes the slot byte and, when that slot holds a player of the link's machine, appends the
// state that follows to the player's queue. A state that does not fit the message is refused
// with a trace line and nothing is queued, and so is a state past either cap below. The
// message ends at `end` (the buffer's size when negative). True when a state was queued.
//
// The caps: a slot's queue holds the states still to be played, no more than the input delay
// twice and the lead of a machine that started first (a few hundred); and a state is its
// controls, a chat text and the game's setup messages, some hundred bytes. A machine sending
// past them would only grow this one's memory without end.
inline constexpr std::size_t dp_net_state_queue_max = 8192;
inline constexpr int dp_net_state_message_max = 16384;  // bytes after the kind
bool dp_net_packet__state_read(const dp_link& link, int buffer, int end = -1);

// The host object's event drivers: the library has no loop, timer or thread of its own, so
// everything it does per room step, per room and per datagram starts in one of these. They sit
// above the lock-step core and the link layer and call both: a room step services the links,
// then the core paces the match, and a frame the pacing lets through is played here with its
// network part.
#pragma once

#include "runtime/instance.h"

// Create: back to idle, the screen size from the room. `self` is the host object: the one
// instance a freeze spares, since the library keeps stepping inside its events.
void dp_event_create(const rt::Instance* self = nullptr);
// Begin Step, as the event's last action: the link layer's service, the input service, then
// one pacing step while a match runs; otherwise the lobby's service, the mouse latch and one
// count of the frame counter.
void dp_event_begin_step();
// Room Start: the pacing restarts with the room; room_speed follows the frame rate (times the
// steps per frame while a match runs).
void dp_event_room_start();
// Networking: the event handed on to the link layer.
void dp_event_network(const rt::NetworkEvent& async_load);
// Game End: back to idle (the match left, players and links released, the game un-frozen).
void dp_event_game_end();
// The storefront service's event: nothing to do.
void dp_event_storefront();

// One room step of a running match: the pacing, and the frame when it lets one through.
void dp_flow_update();
// Plays one lock-step frame: the core's first half (check value, every player's input step,
// desync check), the links of the machines it dropped closed, the local states sent, then the
// core's second half (the counters, the un-freeze and the game's frame callback).
void dp_flow_next();

// The lobby's slots as the menus see and change them: whether a lobby is open, its slot count,
// a slot taken or given up by a player of this machine, and the server's kick. Most of these
// are the lobby's offline branches (local play after hosting without a port, where every slot
// is this machine's); the lobby's open, close, reset, release and input delay sit with the
// link layer (net.h).
#pragma once

#include <memory>

struct dp_link;

bool dp_lobby_get_is_active();
// Never set by the game: the lobby stays unlocked.
bool dp_lobby_get_is_locked();
double dp_lobby_get_slot_count();
// Offline or on the server: the count clamped to the lobby's limits, the table resized from
// its end (the players of removed slots are destroyed), and the clients told; a client
// changes nothing. The slot count afterwards.
double dp_lobby_set_slot_count(double count);
// Offline: an empty slot takes a new player of this machine; an occupied slot is left alone.
// The server puts this machine's player in the slot (releasing whoever held it) and tells
// everyone; a client asks the server for it. Always 0.
double dp_lobby_slot_occupy(double slot);
// The server's kick (player_drop.cpp): a player that is the only one of its machine takes the
// machine along (told why, its link closed, the peers told it left); the slot is released in
// every case. False on a client or for an empty slot.
bool dp_player_drop(double slot);
// Per step outside a match. On the server: a lobby member that has sent nothing for the
// silence limit (a crashed program, or a squatter that asked to join and went quiet), or
// whose link this machine closed, is let go as a kicked one would be: told why, its slots
// released, its link closed, the others told. On a joiner: a host silent for the silence
// limit, or whose link this machine closed, ends the session ("connection_timeout").
// A silence is judged at `now`, read when the step began, never later: had this process
// stood still after reading it (stopped, swapped out), what the others sent meanwhile waits
// unread in the socket, and must not count as their silence.
void dp_net_lobby_silence_update(double now);
// On the server: a lobby member said it leaves (its leaving notice). It goes as a member gone
// silent does, but hears nothing more of us: its slots are released, its link closed and the
// others told, for under this host they take a member's leaving from the host alone.
void dp_net_lobby_member_left(const std::shared_ptr<dp_link>& link);

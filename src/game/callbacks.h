// The game's answers to the lock-step library's callbacks: a match starts, a frame has been
// played, the machines have diverged, a player has left, the lobby carried a message.
#pragma once

#include <string>

#include "lockstep/setup.h"

// The game's own handlers, for dp_setup; the lobby error is left to the menus, which show it.
dp_game_handlers game_handlers();
// The handlers the host object gives the library: the game's own, set by game_install. The
// menus, built on the game, wrap the match start (the out-of-match menu makes way for the
// in-match one) and take the lobby errors when they are installed (frontend_install).
inline dp_game_handlers g_dp_game_handlers;

// Match start: every slot's character unknown, this machine's players on their control
// schemes, the match rules reset, the chat cleared and the room speed set to the frame rate
// times the steps per frame.
void dp_handle_start();
// After every played frame: the players who left are taken out of the game, then each slot's
// setup messages are applied and its chat text shown, slots in ascending order.
void dp_handle_step();
void dp_handle_desync();
// A player leaves: its `Player`s go and the chat says so. In a match this waits for the next
// played frame, since the news arrives at a different moment on each machine and possibly while
// the game is frozen; the frame callback runs at the same point of the game everywhere.
void dp_handle_departure(int slot);
void dp_handle_lobby_text(const std::string& text, double slot, double uid);


// The menus' part of the library's callbacks. At a match start the out-of-match menu makes way
// for the in-match one, and a lobby error is shown on every menu. The game hands the library
// its own handlers (g_dp_game_handlers); frontend_install wraps them with these.
#pragma once

#include <string>

// The game's match start, then every `MultiMenu` replaced by a `GameMenu` at its place that
// ignores input for the input delay + 3 frames and sends the setup message on its next active
// step, with the mode markers made afresh (a `CoopMode` when the lobby has several slots). An
// online match starts every machine on the first level in normal mode.
void menu_handle_start();
// Every menu shows the text of the error key. One that comes during a match ends it here:
// the game goes back to the menu room, whose out-of-match menu shows the text.
void dp_handle_lobby_error(const std::string& key, const std::string& address, double port);
// The text a menu shows for a lobby error key. `detail` is what the key's error says beside
// it: for a start the host gave up, the names of the players whose machines did not answer
// (none on a joiner, which cannot tell).
std::string lobby_error_text(const std::string& key, const std::string& detail = "");

// Installs the two into g_dp_game_handlers, keeping the game's own start.
void menu_handlers_install();

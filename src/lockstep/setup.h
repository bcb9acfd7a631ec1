// The game's configuration of the library: start it, name the game, define its ten controls,
// size the lobby, set the traces and desync detection, install the game's handlers and set the
// frame rate. Run once per program run by the host object, before the library's creation
// driver.
#pragma once

#include "lockstep/globals.h"

// The game's six handlers. The game sits above the library, so it hands them in; a handler
// left null stays unset.
struct dp_game_handlers {
    dp_callback_text lobby_text = nullptr;    // dp_handle_lobby_text
    dp_callback_error lobby_error = nullptr;  // dp_handle_lobby_error
    dp_callback start = nullptr;              // dp_handle_start
    dp_callback step = nullptr;               // dp_handle_step
    dp_callback desync = nullptr;             // dp_handle_desync
    dp_callback_slot departure = nullptr;     // dp_handle_departure
};

// The game's control ids.
enum dp_game_button {
    dp_button_left = 0,
    dp_button_right = 1,
    dp_button_up = 2,
    dp_button_down = 3,
    dp_button_shoot = 4,
    dp_button_restart = 5,
    dp_button_jump = 7,
    dp_button_confirm = 8,
    dp_button_back = 9,
    dp_button_chat = 10,
};

void dp_setup(const dp_game_handlers& handlers = {});

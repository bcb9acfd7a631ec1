// The few services the game takes from the modules built on top of it: the menus (frontend).
// Those modules sit above the game in the build, so the game cannot call them; each installs
// its part of these hooks when the program starts (frontend_install), as the link layer
// installs itself under the lock-step core. Until a hook is installed the game acts as if the
// service had nothing to do: no menus.
#pragma once

#include <string>

#include "runtime/instance.h"

struct game_hooks {
    // --- Menus ---
    // A match starts: `menu` is the in-match menu just made in place of an out-of-match one;
    // it ignores input for `noinput` updates, and starts its level choice on the first level
    // when the match is online.
    void (*game_menu_start)(rt::Instance& menu, double noinput, bool online) = nullptr;
    // The lobby failed: every menu shows the text as its error.
    void (*menu_error)(const std::string& text) = nullptr;

    // --- Progress record ---
    // write: appends this machine's 53-byte progress record at the buffer's position; read:
    // merges the record at the position into the game record. The caller has checked that
    // the 53 bytes are there.
    void (*scrGameBuffer)(int buffer, bool write) = nullptr;
};

inline game_hooks g_game_hooks;

// The game's calls through the hooks, each doing nothing (or the plainest thing) when unset.
void game_menu_start(rt::Instance& menu, double noinput, bool online);
void game_menu_error(const std::string& text);
// False when no profile service is installed (nothing was written or read).
bool game_progress_record(int buffer, bool write);

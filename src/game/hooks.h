// The one service the game still takes from a module built on top of it: the progress record
// exchange (progress). That module sits above the game in the build, so the game cannot call
// it; it installs this hook when the program starts, as the link layer installs itself under
// the lock-step core. Until the hook is installed the game acts as if there were no record.
#pragma once

#include <string>

struct game_hooks {
    // --- Progress record ---
    // write: appends this machine's 53-byte progress record at the buffer's position; read:
    // merges the record at the position into the game record. The caller has checked that
    // the 53 bytes are there.
    void (*scrGameBuffer)(int buffer, bool write) = nullptr;
};

inline game_hooks g_game_hooks;

// The game's call through the hook, doing nothing when unset.
// False when no progress service is installed (nothing was written or read).
bool game_progress_record(int buffer, bool write);

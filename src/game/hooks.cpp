/*
 * Forwards the record exchange to the installed hook, if there is one.
 */
#include "game/hooks.h"

bool game_progress_record(int buffer, bool write) {
    if (!g_game_hooks.scrGameBuffer) return false;
    g_game_hooks.scrGameBuffer(buffer, write);
    return true;
}

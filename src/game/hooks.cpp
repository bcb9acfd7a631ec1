#include "game/hooks.h"

void game_menu_start(rt::Instance& menu, double noinput, bool online) {
    if (g_game_hooks.game_menu_start) g_game_hooks.game_menu_start(menu, noinput, online);
}

void game_menu_error(const std::string& text) {
    if (g_game_hooks.menu_error) g_game_hooks.menu_error(text);
}

bool game_progress_record(int buffer, bool write) {
    if (!g_game_hooks.scrGameBuffer) return false;
    g_game_hooks.scrGameBuffer(buffer, write);
    return true;
}

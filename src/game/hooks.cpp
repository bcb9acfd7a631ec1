#include "game/hooks.h"

void game_menu_start(rt::Instance& menu, double noinput, bool online) {
    if (g_game_hooks.game_menu_start) g_game_hooks.game_menu_start(menu, noinput, online);
}

void game_menu_error(const std::string& text) {
    if (g_game_hooks.menu_error) g_game_hooks.menu_error(text);
}

void game_profile_load() {
    if (g_game_hooks.scrGameLoad) g_game_hooks.scrGameLoad();
}

void game_profile_save_string(const std::string& section, const std::string& key,
                              const std::string& text) {
    if (g_game_hooks.scrGameSaveString) g_game_hooks.scrGameSaveString(section, key, text);
}

bool game_progress_record(int buffer, bool write) {
    if (!g_game_hooks.scrGameBuffer) return false;
    g_game_hooks.scrGameBuffer(buffer, write);
    return true;
}

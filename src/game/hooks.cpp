#include "game/hooks.h"

#include "runtime/draw.h"

void game_chat_init() {
    if (g_game_hooks.scrChatInit) g_game_hooks.scrChatInit();
}

void game_chat_add(const std::string& text) {
    if (g_game_hooks.scrChatAdd) g_game_hooks.scrChatAdd(text);
}

void game_chat_clear() {
    if (g_game_hooks.scrChatClear) g_game_hooks.scrChatClear();
}

void game_chat_draw(double x, double y, double width) {
    if (g_game_hooks.scrChatDraw) g_game_hooks.scrChatDraw(x, y, width);
}

void game_draw_stack_reset() {
    if (g_game_hooks.draw_stack_reset) g_game_hooks.draw_stack_reset();
}

void game_draw_set_text(int font, int halign, int valign) {
    if (g_game_hooks.draw_set_text) {
        g_game_hooks.draw_set_text(font, halign, valign);
        return;
    }
    rt::draw_set_font(font);
    rt::draw_set_halign(halign);
    rt::draw_set_valign(valign);
}

void game_draw_text_shadow(double x, double y, const std::string& text, double offset,
                           double shadow_alpha) {
    if (g_game_hooks.draw_text_shadow) {
        g_game_hooks.draw_text_shadow(x, y, text, offset, shadow_alpha);
        return;
    }
    rt::draw_text(x, y, text);
}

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

#include "frontend/install.h"

#include <string>

#include "frontend/chat.h"
#include "frontend/menu_objects.h"
#include "frontend/text.h"
#include "game/hooks.h"

void frontend_install() {
    menu_objects_register();
    g_game_hooks.scrChatInit = scrChatInit;
    g_game_hooks.scrChatAdd = [](const std::string& text) { scrChatAdd(text); };
    g_game_hooks.scrChatClear = scrChatClear;
    g_game_hooks.scrChatDraw = scrChatDraw;
    g_game_hooks.draw_stack_reset = draw_stack_reset;
    g_game_hooks.draw_set_text = draw_set_text;
    g_game_hooks.draw_text_shadow = draw_text_shadow;
    g_game_hooks.game_menu_start = menu_game_start;
    g_game_hooks.menu_error = menu_show_error;
}

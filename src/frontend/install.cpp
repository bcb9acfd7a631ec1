#include "frontend/install.h"

#include "frontend/menu_objects.h"
#include "game/hooks.h"

void frontend_install() {
    menu_objects_register();
    g_game_hooks.game_menu_start = menu_game_start;
    g_game_hooks.menu_error = menu_show_error;
}

#include "frontend/menu_pages.h"

void menu_pages_register() {
    menu_page_register(page_lobby, scrMenuLobby);
    menu_page_register(page_main, scrMenuMain);
    menu_page_register(page_play, scrMenuPlay);
    menu_page_register(page_level, scrMenuLevel);
    menu_page_register(page_extras, scrMenuExtras);
}

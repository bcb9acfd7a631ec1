#include "frontend/menu_objects.h"

#include "frontend/menu_engine.h"
#include "frontend/menu_pages.h"
#include "game/object_ids.h"
#include "game/setup_buffer.h"
#include "game/uber_cont.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/lobby.h"
#include "net/net.h"
#include "runtime/ini.h"
#include "runtime/object.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

std::string g_notice;

}  // namespace

void menu_notice_keep(const std::string& text) {
    g_notice = text;
}

void MultiMenu::on_create() {
    menu = page_main;
    error = g_notice;
    g_notice.clear();
    rt::ini_open("settings.ini");
    host_port = rt::ini_read_real("hostgame", "port", 5394);
    join_url = rt::ini_read_string("joingame", "url", "127.0.0.1");
    join_port = rt::ini_read_real("joingame", "port", 5394);
    rt::ini_close();
    // Back in the menu room during a match: the match's menu takes over at once.
    if (dp_get_is_playing()) {
        scrMenuTransit(*this, obj_GameMenu);
        return;
    }
    rt::room_speed = g_dp_framerate;
}

void MultiMenu::on_draw() {
    // The library's states show their pages over the object's own, which stays `menu`, so
    // leaving the state returns to the page the player was on. A page this build lacks is
    // passed over.
    join_settle(*this);
    int page = menu;
    if (!error.empty() && menu_page_find(page_error)) {
        page = page_error;
    } else if (dp_get_is_connecting() && menu_page_find(page_connecting)) {
        page = page_connecting;
    } else if (dp_lobby_get_is_active()) {
        page = page_lobby;
    }
    scrMenuHandle(*this, page);
}

void GameMenu::on_create() {
    menu = page_level;
    level = rt::field<UberCont>(&UberCont::lastlevel);
}

void GameMenu::on_alarm(int k) {
    if (k == 1) setup_buffer_send();
}

void GameMenu::on_draw() {
    // The match ended under this menu (its host left): the menu outside a match takes over.
    if (!dp_get_is_playing()) {
        scrMenuTransit(*this, obj_MultiMenu);
        return;
    }
    scrMenuHandle(*this, menu);
}

void menu_objects_register() {
    rt::object_register<MetaMenu>({.index = obj_MetaMenu, .name = "MetaMenu"});
    rt::object_register<MultiMenu>(
        {.index = obj_MultiMenu, .name = "MultiMenu", .parent = obj_MetaMenu});
    rt::object_register<GameMenu>(
        {.index = obj_GameMenu, .name = "GameMenu", .parent = obj_MetaMenu});
}

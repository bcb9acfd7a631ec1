#include "frontend/menu_objects.h"

#include "game/object_ids.h"
#include "game/setup_buffer.h"
#include "game/uber_cont.h"
#include "runtime/object.h"
#include "runtime/world.h"

void GameMenu::on_create() {
    level = rt::field<UberCont>(&UberCont::lastlevel);
}

void GameMenu::on_alarm(int k) {
    if (k == 1) setup_buffer_send();
}

void menu_objects_register() {
    rt::object_register<MetaMenu>({.index = obj_MetaMenu, .name = "MetaMenu"});
    rt::object_register<MultiMenu>(
        {.index = obj_MultiMenu, .name = "MultiMenu", .parent = obj_MetaMenu});
    rt::object_register<GameMenu>(
        {.index = obj_GameMenu, .name = "GameMenu", .parent = obj_MetaMenu});
}

void menu_game_start(rt::Instance& menu, double noinput, bool online) {
    auto* m = dynamic_cast<GameMenu*>(&menu);
    if (!m) return;
    m->noinput = noinput;
    if (online) m->level = 0;
}

void menu_show_error(const std::string& text) {
    rt::with<MetaMenu>([&](MetaMenu& m) { m.error = text; });
}

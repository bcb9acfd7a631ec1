#include "frontend/library_handlers.h"

#include "frontend/menu_engine.h"
#include "frontend/menu_objects.h"
#include "game/callbacks.h"
#include "game/object_ids.h"
#include "game/room_ids.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/uber_cont.h"
#include "lockstep/queries.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

// The game's own match start, which the menus' one runs first.
dp_callback g_game_start = nullptr;

void replace_menus() {
    const bool online = dp_get_is_online();
    for (rt::Instance* found : rt::instances_of(obj_MultiMenu)) {
        const int multi_id = found->id();
        rt::Instance* multi = rt::instance_get(multi_id);
        if (!multi) continue;
        if (GameMenu* menu = rt::create<GameMenu>(multi->x, multi->y)) {
            menu->noinput = dp_get_delay() + 3;
            if (online) menu->level = 0;
            menu->alarm[1] = 1;  // sends this machine's setup message
        }
        rt::instance_destroy(obj_ModeMarker);
        if (dp_get_players() > 1) rt::instance_create(0, 0, obj_CoopMode);
        if (rt::Instance* m = rt::instance_get(multi_id)) m->instance_destroy();
    }
}

}  // namespace

void menu_handle_start() {
    if (g_game_start) g_game_start();
    // Each machine's last mode is its own: an online match must not start the same level in
    // different modes on different machines, or their games part at the first enemy wave.
    if (dp_get_is_online()) rt::field_set<UberCont>(&UberCont::difficulty, 2.0);
    replace_menus();
}

std::string lobby_error_text(const std::string& key, const std::string& detail) {
    if (key == "version_mismatch") return "Version missmatch.";
    if (key == "connection_timeout") return "Connection timed out.";
    if (key == "dropped_by_host") return "Disconnected by host.";
    if (key == "host_left") return "The host has left.";
    if (key == "start_timeout") {
        if (detail.empty()) return "The start failed.";
        return menu_text_fit("The start failed: ", detail, " did not answer.");
    }
    return key;
}

void dp_handle_lobby_error(const std::string& key, const std::string& address, double) {
    const std::string text = lobby_error_text(key, address);
    rt::with<MetaMenu>([&](MetaMenu& m) { m.error = text; });
    if (!dp_get_is_playing()) return;
    // The match ends under this machine (the library stops it once this returns): the menus
    // outside a match take over, in the menu room, and say why. The level select page gives
    // way by itself; a level is left for the menu room.
    menu_notice_keep(text);
    if (rt::room() != rm_menu) {
        scrMusic(snd_music_menu);
        rt::room_goto(rm_menu);
    }
}

void menu_handlers_install() {
    if (g_dp_game_handlers.start != menu_handle_start) g_game_start = g_dp_game_handlers.start;
    g_dp_game_handlers.start = menu_handle_start;
    g_dp_game_handlers.lobby_error = dp_handle_lobby_error;
}

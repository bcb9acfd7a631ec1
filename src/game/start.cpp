#include "game/start.h"

#include "game/controls_file.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/profile.h"
#include "game/room_ids.h"
#include "game/settings.h"
#include "game/sprite_ids.h"
#include "game/tables.h"
#include "game/trace.h"
#include "game/uber_cont.h"
#include "hud/chat.h"
#include "hud/text.h"
#include "lockstep/globals.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/files.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/system.h"
#include "runtime/world.h"

namespace {

constexpr int name_length_max = 12;

}  // namespace

std::string profile_file_from_parameters() {
    std::string file = "profile.ini";
    // Every argument followed by another is compared; the last pair wins.
    for (int i = 1; i + 1 < rt::parameter_count(); ++i) {
        if (rt::parameter_string(i) != "-profile") continue;
        const std::string next = rt::parameter_string(i + 1);
        if (next.empty()) {
            trace("-profile needs a file name; the profile stays " + file);
            continue;
        }
        file = next;
    }
    return file;
}

std::string name_entry_filter(const std::string& typed) {
    std::string name = rt::string_lettersdigits(typed);
    if (rt::string_length(name) > name_length_max) name = rt::string_copy(name, 1, name_length_max);
    return name;
}

void scrGameStart(rt::Instance& caller) {
    draw_stack_reset();
    rt::display_set_gui_size(240, 160);
    scrChatInit();
    game_tables_init();

    rt::instance_create(0, 0, obj_obj_dp);
    UberCont* c =
        rt::instance_get_as<UberCont>(rt::instance_create(caller.x, caller.y, obj_UberCont));
    // Players are placed by one persistent object, which must exist before the first level
    // room of a match starts: it is made here, once, with the controller.
    rt::instance_create(0, 0, obj_MULTIPLAY);

    if (c) settings_read(*c);
    controls_file_read();

    g_game_save_ini = profile_file_from_parameters();
    if (rt::file_exists(g_game_save_ini)) {
        scrGameLoad();
    } else {
        g_dp_player_local_alias = "";
    }
    if (!g_dp_player_local_alias.empty()) rt::room_goto(rm_menu);
    // The room is drawn into a 240 x 160 picture that the platform scales to the window: the
    // runtime's framebuffer always has that size.
}

void objStart::on_create() {
    scrGameStart(*this);
    name = "";
}

void objStart::on_draw() {
    std::string& typed = rt::keyboard_string();
    typed = name_entry_filter(typed);
    name = typed;

    draw_set_text(fnt_small, rt::fa_center);
    rt::draw_set_colour(rt::c_white);
    const double cx = rt::room_width() / 2.0;
    const double cy = rt::room_height() / 2.0 - 20;
    draw_text_shadow(cx, cy, "What is your name?", 1);
    draw_text_shadow(cx, cy + 40, name);

    if (rt::keyboard_check_pressed(rt::vk_enter) && rt::string_length(name) > 1) {
        if (UberCont* c = rt::first<UberCont>()) c->name = name;
        g_dp_player_local_alias = name;
        scrGameSaveString("profile", "name", name);
        rt::room_goto_next();
    }
}

void objStart::on_key_press(int key) {
    if (key == rt::vk_escape) rt::game_end();
}

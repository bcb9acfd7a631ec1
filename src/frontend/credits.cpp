#include "frontend/credits.h"

#include <vector>

#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/object_ids.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "lockstep/control_queries.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

constexpr double start_y = 220;
constexpr double band_top = 32;
constexpr double up_speed = 0.8;    // with the drift: 1 pixel per step
constexpr double down_speed = 1.2;  // with the drift: 1 pixel per step
constexpr double drift = 0.2;
constexpr int ctl_up = 2, ctl_down = 3, ctl_back = 9;

// The game is the work of its project's team, named as a team: the same line under every role.
const char* const project = "The Firepit project";
const char* const authors = "The Firepit developers";

}  // namespace

std::string credits_text() {
    // The thanks go to the free tools the game is built, tested and played with.
    const std::vector<std::string> lines = {
        "CREDITS", "", "Ostrawen", project, authors, "",
        "Music", authors, "",
        "Graphics", authors, "",
        "Animation", authors, "",
        "This multiplayer mod", authors, "", "",
        "SPECIAL THANKS",
        "SDL2", "GoogleTest", "GoogleMock", "Google Benchmark", "CMake", "GNU Make",
        "GCC", "Clang and libFuzzer", "AddressSanitizer", "pkg-config", "Xvfb", "Debian",
        "", "",
        "Everybody else!"};
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "#";
        text += lines[i];
    }
    return text;
}

void CreditsNew::on_create() {
    mytext = credits_text();
    myy = start_y;
}

void CreditsNew::on_step() {
    if (rt::truthy(dp_button_check(0, ctl_up))) myy -= up_speed;
    if (rt::truthy(dp_button_check(0, ctl_down))) myy += down_speed;
    if (rt::truthy(dp_button_pressed(0, ctl_back))) {
        scrSound(snd_menu_back);
        instance_destroy();
        if (auto* m = rt::instance_get_as<MultiMenu>(rt::instance_create(x, y, obj_MultiMenu))) {
            m->menu_opt[page_main] = 3;  // the cursor on Credits
        }
    }
}

void CreditsNew::on_draw() {
    const double w = rt::room_width();
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_top);
    myy -= drift;

    // The menu's band, collapsed to a line: it glides up from the menu's item to under the
    // title bar.
    rt::draw_set_colour(rt::c_black);
    rt::draw_set_alpha(0.5);
    if (UberCont* uc = rt::first<UberCont>()) {
        uc->menuy = band_top + (uc->menuy - band_top) * 0.2;
        rt::draw_rectangle(0, uc->menuy, w, uc->menuy, false);
    }

    rt::draw_set_alpha(1);
    rt::draw_set_font(fnt_small);
    rt::draw_set_colour(rt::c_black);
    rt::draw_text(w / 2, myy + 1, mytext);
    rt::draw_set_colour(rt::c_white);
    rt::draw_text(w / 2, myy, mytext);

    // The title bar hides the text that has drifted up into it.
    rt::draw_set_colour(rt::make_colour_rgb(59, 50, 39));
    rt::draw_rectangle(0, 0, w, 30, false);
    rt::draw_set_font(fnt_large);
    rt::draw_set_colour(rt::c_black);
    rt::draw_text(w / 2, 14, "CREDITS");
    rt::draw_set_colour(rt::c_white);
    rt::draw_text(w / 2, 12, "CREDITS");
}

void credits_register() {
    rt::object_register<CreditsNew>({.index = obj_CreditsNew, .name = "CreditsNew"});
}

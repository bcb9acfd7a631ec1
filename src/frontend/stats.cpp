#include "frontend/stats.h"

#include <string>

#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/object_ids.h"
#include "game/profile.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "hud/text.h"
#include "lockstep/control_queries.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

constexpr double band_top = 32;
constexpr int first_wait = 10;  // steps before the first Confirm counts
constexpr int next_wait = 2;    // steps after every Confirm on UNLOCKS
constexpr int page_count = 4;
constexpr double unlocks_count_y = 53;  // under the page title, over the marker

// Controls of the local player in slot 0.
constexpr int ctl_left = 0, ctl_right = 1, ctl_restart = 5, ctl_confirm = 8, ctl_back = 9;

const char* const page_titles[page_count] = {"<GENERAL>", "<SCORES>", "<ENEMIES>", "<UNLOCKS>"};

// The position of a character in the display order; -1 for the random character or an id not
// in it.
double position_of(const std::array<double, selectable_count>& order, double c) {
    for (int i = 0; i < selectable_count; ++i) {
        if (rt::eq(order[i], c)) return i;
    }
    return -1;
}

std::string num(double v) {
    return rt::string(v);
}

}  // namespace

std::string stats_general_text(const UberCont& uc) {
    return uc.name + "#crates: " + num(uc.crates) + "#kills: " + num(uc.kills) + "#deaths: " +
           num(uc.deaths) + "#minutes: " + num(uc.mins);
}

std::string stats_level_text(const UberCont& uc, int level) {
    return "x" + num(uc.plays.get(level)) + "#N:" + num(uc.best.get(level)) +
           "#S:" + num(uc.bestS.get(level)) + "#A:" + num(uc.bestA.get(level));
}

std::string stats_count_text(double unlocks, double unlockmax) {
    const double share = unlockmax > 0 ? rt::round(unlocks / unlockmax * 100) : 0;
    return num(unlocks) + "/" + num(unlockmax) + "#" + num(share) + "%";
}

void scrStatLists(StatsNew& self) {
    self.wep = {1, 2, 3, 6, 11, 4, 8, 9, 7, 13, 5, 10, 14};
    self.char_ = {1, 2, 5, 7, 6, 4, 9, 3, 12, 11};
}

void StatsNew::on_create() {
    select = 0;
    img = 0;
    scrWeps(weps);
    scrStatLists(*this);
    scrChars(chars);
    canpress = 0;
    alarm[0] = first_wait;
    // The cycle starts from the selected character's place in the list, so the first Confirm
    // goes to the character shown after it.
    dar = position_of(char_, rt::field<UberCont>(&UberCont::char_));
}

void StatsNew::on_alarm(int k) {
    if (k == 0) canpress = 1;
}

void StatsNew::on_step() {
    if (rt::truthy(dp_button_pressed(0, ctl_left))) {
        scrSound(snd_menu_move);
        select = rt::eq(select, 0) ? page_count - 1 : select - 1;
    }
    if (rt::truthy(dp_button_pressed(0, ctl_right))) {
        scrSound(snd_menu_move);
        select = rt::eq(select, page_count - 1) ? 0 : select + 1;
    }
    if (rt::truthy(dp_button_pressed(0, ctl_back))) {
        scrSound(snd_menu_back);
        if (auto* m = rt::instance_get_as<MultiMenu>(rt::instance_create(x, y, obj_MultiMenu))) {
            m->menu_opt[page_main] = 1;  // the cursor on Stats
        }
        instance_destroy();
        // The rest of the step still runs: a Confirm in the same step still counts.
    }
    // The page's hint promises "z/enter": here alone the Restart control (Enter and Z by
    // default) changes the character as Confirm does; both in one step count once.
    const bool change = rt::truthy(dp_button_pressed(0, ctl_confirm)) ||
                        rt::truthy(dp_button_pressed(0, ctl_restart));
    if (rt::eq(select, 3) && change) {
        if (rt::eq(canpress, 1)) {
            scrSound(snd_menu_confirm);
            scrCharSwitch(dar, char_);
        }
        canpress = 0;
        alarm[0] = next_wait;
    }
}

void StatsNew::on_draw() {
    const double w = rt::room_width(), cx = w / 2;

    draw_set_text(fnt_large, rt::fa_center);
    rt::draw_set_colour(rt::c_white);
    draw_text_shadow(cx, 12, "STATISTICS", 2);
    draw_reset_text();

    img += 1;

    draw_set_color_alpha(rt::c_black, 0.5);
    if (UberCont* uc = rt::first<UberCont>()) {
        uc->menuy = band_top + (uc->menuy - band_top) * 0.2;
        rt::draw_rectangle(0, uc->menuy, w, uc->menuy + 18, false);
    }

    draw_set_text(fnt_large, rt::fa_center);
    draw_set_color_alpha(rt::c_white, 1);
    const int page = static_cast<int>(rt::clamp(rt::round(select), 0, page_count - 1));
    draw_text_shadow(cx, 32, page_titles[page], 1);
    draw_reset_text();

    draw_set_text(fnt_large, rt::fa_center, rt::fa_top);
    draw_set_color_alpha(rt::c_white, 1);
    switch (page) {
        case 0: draw_general(); break;
        case 1: draw_scores(); break;
        case 2: draw_enemies(); break;
        default: draw_unlocks(); break;
    }
    draw_reset_text();
}

void StatsNew::draw_general() const {
    const UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    rt::draw_text(rt::room_width() / 2.0, 60, stats_general_text(*uc));
}

void StatsNew::draw_scores() const {
    const UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    const double w = rt::room_width();
    const struct {
        double x, picture_y;
    } columns[3] = {{50, 54}, {w / 2, 55}, {w - 50, 55}};
    for (int level = 0; level < 3; ++level) {
        const auto& c = columns[level];
        rt::draw_sprite(spr_level_picture, level, c.x, c.picture_y);
        rt::draw_text(c.x, 80, stats_level_text(*uc, level));
    }
}

void StatsNew::draw_enemies() const {
    const UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    const double cx = rt::room_width() / 2.0;
    const struct {
        double dx;
        int sprite;
        double speed;
    } columns[6] = {{-100, spr_zombie_walk, 0.25}, {-60, spr_flyer, 1},
                    {-20, spr_fattie_walk, 0.3},   {20, spr_zombie_angry, 0.25},
                    {60, spr_flyer_angry, 1},      {100, spr_fattie_angry, 0.2}};
    for (int k = 1; k <= 6; ++k) {
        const auto& c = columns[k - 1];
        rt::draw_sprite(c.sprite, img * c.speed, cx + c.dx, 60);
        rt::draw_text(cx + c.dx, 80, num(uc->kill.get(k)) + "#" + num(uc->death.get(k)));
    }
    rt::draw_text(cx, 116, "Falls: " + num(uc->death.get(8)) + "#Discs: " + num(uc->death.get(7)));
}

void StatsNew::draw_unlocks() const {
    const UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    const double w = rt::room_width(), h = rt::room_height(), cx = w / 2;
    // In the small font: the large one's two lines would run from the page title into the
    // row of characters.
    draw_set_text(fnt_small, rt::fa_center, rt::fa_top);
    // Counted from the flags the record holds, so the count is right after every start.
    rt::draw_text(cx, unlocks_count_y, stats_count_text(unlock_count(*uc), uc->unlockmax));
    draw_reset_text();

    for (int i = 0; i < selectable_count; ++i) {
        const double c = char_[i];
        const double x = cx - 90 + 18 * i;
        const double sprite = chars.idle[static_cast<int>(c)];
        if (rt::truthy(uc->gotchar.get(c))) {
            if (rt::eq(c, uc->char_)) rt::draw_sprite(spr_select_marker, 0, x, h / 2 - 10);
            rt::draw_sprite(sprite, img / 5, x, h / 2);
        } else {
            rt::draw_sprite_ext(sprite, img / 5, x, h / 2, 1, 1, 0, rt::c_black, 1);
        }
    }
    for (int i = 0; i < stats_weapon_count; ++i) {
        const double wp = wep[i];
        const double x = cx - 117 + 18 * i;
        const double sprite = weps.wepspr[static_cast<int>(wp)];
        if (rt::truthy(uc->gotwep.get(wp))) {
            if (rt::eq(wp, 11)) rt::draw_sprite(weps.wepspr[11], 0, x + 7, h / 2 + 21);
            rt::draw_sprite(sprite, 0, x, h / 2 + 20);
        } else {
            rt::draw_sprite_ext(sprite, 0, x, h / 2 + 20, 1, 1, 0, rt::c_black, 1);
        }
    }

    draw_set_text(fnt_small, rt::fa_right, rt::fa_top);
    rt::draw_set_colour(rt::c_white);
    rt::draw_text(w - 12, h - 24, "z/enter to change character");
    draw_reset_text();
}

void stats_register() {
    rt::object_register<StatsNew>({.index = obj_StatsNew, .name = "StatsNew"});
}

#include "progress/challenge_select.h"

#include "game/object_ids.h"
#include "game/sprite_ids.h"
#include "game/trace.h"
#include "game/uber_cont.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

constexpr double start_delay = 10;  // steps before Enter or X is taken
constexpr double spacing = 80;      // between neighbouring icons

double unlocked() {
    return rt::field<UberCont>(&UberCont::challengemax);
}

std::string two_digits(int n) {
    return (n < 10 ? "0" : "") + rt::string(n);
}

}  // namespace

void ChallengeSelectScreen::scrChallenge() {
    for (int n = 1; n <= challenge_count; ++n) {
        name[static_cast<std::size_t>(n)] = challenge_table(n).name;
        text[static_cast<std::size_t>(n)] = challenge_table(n).text;
    }
    challengemax = challenge_count;
}

void ChallengeSelectScreen::on_create() {
    level = rt::field<UberCont>(&UberCont::challenge);
    // The record's choice is only ever one this screen made; anything else starts at 1.
    if (!(level >= 1 && level <= challenge_count)) level = 1;
    level = rt::round(level);
    cando = 0;
    alarm[0] = start_delay;
    scrChallenge();
    // A key already down (held from the screen before, or the very press that led here) is
    // no press on this screen until it is let go.
    for (int k = 0; k < static_cast<int>(down_before_.size()); ++k) {
        down_before_[static_cast<std::size_t>(k)] = rt::keyboard_check(k);
    }
}

void ChallengeSelectScreen::on_alarm(int k) {
    if (k == 0) cando = 1;
}

void ChallengeSelectScreen::start() {
    const int n = static_cast<int>(level);
    const std::string room = challenge_room_name(n);
    const int r = rt::room_find(room);
    if (r < 0) {
        // A game without that room plays on: the start is ignored.
        trace("ChallengeSelect: no room " + room + "; the start is ignored");
        return;
    }
    if (UberCont* uc = rt::first<UberCont>()) uc->challenge = level;
    rt::room_goto(r);
}

bool ChallengeSelectScreen::pressed(int key) {
    const bool down = rt::keyboard_check(key);
    const bool was = down_before_[static_cast<std::size_t>(key)];
    down_before_[static_cast<std::size_t>(key)] = down;
    return down && !was;
}

void ChallengeSelectScreen::on_draw() {
    // The platform's own settings, left in force afterwards.
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_middle);
    rt::draw_set_colour(rt::c_black);
    rt::draw_set_font(fnt_large);
    const double cx = rt::room_width() / 2.0, cy = rt::room_height() / 2.0;
    rt::draw_text(cx, 24, "CHALLENGE");
    rt::draw_set_colour(rt::c_white);
    rt::draw_text(cx, 22, "CHALLENGE");

    // A carrier may have set the selection anywhere; only entries of the table are shown.
    const int sel = static_cast<int>(rt::clamp(level, 1, challenge_count));
    const double limit = unlocked();
    for (int n = 1; n <= static_cast<int>(challengemax) && n <= challenge_count; ++n) {
        const double x = cx + (n - level) * spacing;
        rt::draw_sprite(sprite_index, rt::gt(n, limit) ? 1 : 0, x, cy);
        rt::draw_set_colour(rt::c_black);
        rt::draw_set_font(fnt_large);
        rt::draw_text(x, cy, two_digits(n));
    }

    rt::draw_set_font(fnt_small);
    rt::draw_set_colour(rt::c_white);
    rt::draw_text(cx, 40, name[static_cast<std::size_t>(sel)]);
    rt::draw_text(cx, rt::room_height() - 40,
                  rt::gt(level, limit) ? "LOCKED" : text[static_cast<std::size_t>(sel)]);

    // Every key is looked at in every Draw, so each one's last state stays current.
    const bool left = pressed(rt::vk_left), right = pressed(rt::vk_right);
    const bool enter = pressed(rt::vk_enter), x_key = pressed('X'), z_key = pressed('Z');
    if (left) level = rt::gt(level, 1) ? level - 1 : challengemax;
    if (right) level = rt::lt(level, challengemax) ? level + 1 : 1;
    if ((enter || x_key) && rt::eq(cando, 1) && rt::le(level, unlocked())) start();
    if (z_key) instance_destroy();
}

void challenge_select_register() {
    rt::object_register<ChallengeSelectScreen>(
        {.index = obj_ChallengeSelect, .name = "ChallengeSelect", .sprite = spr_challenge_icon});
}

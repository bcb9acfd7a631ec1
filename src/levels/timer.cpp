// The room countdown and the older director.
#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/sprite_ids.h"
#include "levels/director.h"
#include "runtime/draw.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

// Sets the length of the first tick; on_alarm then sets the later ones, so the count drops by one
// per 50 units of the alarm.
void Timer::on_create() {
    alarm[0] = 50;
}

// The alarm runs down once and is set again only while time is not zero. With time at 3, the calls
// leave 2, then 1, then 0; the third removes the player and sets no further alarm, so the
// countdown stops there.
void Timer::on_alarm(int k) {
    if (k != 0) return;
    time -= 1;
    if (rt::eq(time, 0)) {
        rt::instance_destroy(obj_Player);
    } else {
        alarm[0] = 50;
    }
}

void Timer::on_draw() {
    // In whatever font and alignment are current.
    rt::draw_set_alpha(0.4);
    // Only the alpha is put back after the text; the colour stays black for whatever draws next.
    rt::draw_set_colour(rt::c_black);
    rt::draw_text(rt::room_width() * 0.5, rt::room_height() * 0.5 + 20, rt::string(time));
    rt::draw_set_alpha(1);
}

void Spawner_OLD::on_create() {
    alarm[0] = 30;
}

// The next alarm is set before the spawn and without looking for a player, so enemies keep coming
// after the game is over. The repeats in the list are weights: of eight entries five are zombies,
// two flyers and one a fattie.
void Spawner_OLD::on_alarm(int k) {
    if (k != 0) return;
    alarm[0] = 60;
    const double kind = rt::choose({obj_Zombie, obj_Zombie, obj_Zombie, obj_Zombie, obj_Zombie,
                                    obj_Flyer, obj_Flyer, obj_Fattie});
    rt::instance_create(rt::room_width() * 0.5, 0, static_cast<int>(kind));
}

// The text is drawn twice, black first and then white two pixels higher, so the black copy shows
// as a shadow; swapping the order would hide the white under it.
void Spawner_OLD::on_draw() {
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_middle);
    rt::draw_set_font(fnt_large);
    rt::draw_set_colour(rt::c_black);
    const std::string crates = rt::string(rt::field<BackCont>(&BackCont::crates));
    const double cx = rt::room_width() * 0.5;
    if (rt::instance_exists(obj_Player)) {
        rt::draw_text(cx, 24, crates);
        rt::draw_set_colour(rt::c_white);
        rt::draw_text(cx, 22, crates);
    } else {
        const double cy = rt::room_height() * 0.5;
        rt::draw_text(cx, cy + 2, "GAME OVER#crates: " + crates);
        rt::draw_set_colour(rt::c_white);
        rt::draw_text(cx, cy, "GAME OVER#crates: " + crates);
    }
}

void director_register() {
    rt::object_register<Spawner>({.index = obj_Spawner, .name = "Spawner", .depth = -90});
    rt::object_register<Timer>({.index = obj_Timer, .name = "Timer", .depth = -90});
    rt::object_register<Spawner_OLD>(
        {.index = obj_Spawner_OLD, .name = "Spawner_OLD", .depth = -90});
}

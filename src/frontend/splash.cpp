#include "frontend/splash.h"

#include "hud/text.h"
#include "game/object_ids.h"
#include "game/room_ids.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

constexpr int flash_lit_steps = 30;   // dark before each flash
constexpr int flash_dark_steps = 10;  // the flash, counted down once in its own step
constexpr int burning_steps = 100;    // from the last alarm 0 to the room change
constexpr int flames_per_step = 5;
constexpr int notice_steps = 150;
constexpr int relay_steps = 2;

}  // namespace

void Ostrawen::on_create() {
    image_speed = 0;
    burn = 2;
    alarm[0] = flash_lit_steps;
}

void Ostrawen::on_alarm(int k) {
    switch (k) {
        case 0:
            image_index = 1;
            if (rt::gt(burn, 0)) {
                alarm[1] = flash_dark_steps;
            } else {
                alarm[2] = burning_steps;
            }
            break;
        case 1:
            alarm[0] = flash_lit_steps;
            image_index = 0;
            burn -= 1;
            break;
        case 2:
            rt::room_goto(rm_menu);
            break;
        default:
            break;
    }
}

void Ostrawen::on_step() {
    if (!rt::eq(burn, 0)) return;
    // A new voice every burning step: the fire's roar is the overlap of them all.
    scrSound(snd_flame);
    for (int i = 0; i < flames_per_step; ++i) {
        const double fx = x + rt::random(50) - 25;
        const double fy = y + rt::random(40) - 5;
        rt::instance_create(fx, fy, obj_OstraFlame);
    }
    image_index = 1;
}

void Ostrawen::on_draw() {
    rt::draw_sprite(sprite_index, image_index, x, y);
    rt::draw_set_colour(rt::c_white);
    draw_set_text(fnt_large, rt::fa_center);
    if (rt::eq(burn, 0)) rt::draw_text(rt::room_width() / 2.0, rt::room_height() - 40, "OSTRAWEN");
    draw_reset_text();
}

void OstraFlame::on_create() {
    image_angle = rt::random(360);
    image_speed = 0.2 + rt::random(0.2);
    vspeed = -1 - rt::random(0.5);
    hspeed = rt::random(5) - 2.5;
}

void OstraFlame::on_step() {
    direction += rt::random(10) - 5;
    // Pulled toward the room's centre line; exactly on it the flame keeps its speed.
    const double centre = rt::room_width() / 2.0;
    if (x > centre) hspeed -= 0.1;
    if (x < centre) hspeed += 0.1;
}

void OstraFlame::on_animation_end() {
    instance_destroy();
}

void OstraFlame::on_draw() {
    rt::draw_set_blend_mode(rt::bm_add);
    rt::draw_sprite_ext(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle,
                        rt::c_white, 1);
    rt::draw_set_blend_mode(rt::bm_normal);
}

void Disclaimer::on_create() {
    alarm[0] = notice_steps;
}

void Disclaimer::on_alarm(int k) {
    if (k == 0) rt::room_goto_next();
}

void MenuFix::on_create() {
    alarm[0] = relay_steps;
}

void MenuFix::on_alarm(int k) {
    if (k == 0) {
        rt::room_goto(rm_menu);
        // Counted down once in this very step: it fires in the first step of the menu room.
        alarm[1] = relay_steps;
    } else if (k == 1) {
        instance_destroy();
    }
}

void splash_register() {
    rt::object_register<Ostrawen>(
        {.index = obj_Ostrawen, .name = "Ostrawen", .sprite = spr_studio_logo});
    rt::object_register<OstraFlame>({.index = obj_OstraFlame,
                                     .name = "OstraFlame",
                                     .depth = -1,
                                     .sprite = spr_studio_flame});
    rt::object_register<Disclaimer>({.index = obj_Disclaimer, .name = "Disclaimer"});
    rt::object_register<MenuFix>(
        {.index = obj_MenuFix, .name = "MenuFix", .visible = false, .persistent = true});
}

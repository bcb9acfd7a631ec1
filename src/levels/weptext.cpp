// The floating text and the crate locker, and the registration of the crate objects.
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sprite_ids.h"
#include "game/walls.h"
#include "hud/text.h"
#include "levels/crates.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

void WepText::on_draw() {
    draw_set_text(fnt_small, 1, 0);
    rt::draw_set_colour(rt::c_white);
    draw_text_shadow(rt::round(x), rt::round(y), mytext, 1);
    draw_reset_text();
    // It rises ever faster, and is pushed back into the view while it sticks out; the width
    // is measured in the text state left after the reset, alike on every machine.
    vspeed = vspeed - 0.04;
    const double half = rt::string_width(mytext) * 0.5;
    if (rt::lt(x, rt::view_xview[0] + half)) x += 2;
    if (rt::gt(x, rt::view_xview[0] + rt::view_wview[0] - half)) x -= 2;
}

void WepText::on_outside_room() {
    instance_destroy();
}

void CrateLocker::on_create() {
    alarm[0] = 10;
}

void CrateLocker::on_step() {
    const double lx = x, ly = y;
    rt::with<Crate>([&](Crate& c) {
        c.y = ly;
        c.x = lx;
    });
}

void CrateLocker::on_alarm(int k) {
    if (k == 0) instance_destroy();
}

void crates_register() {
    rt::object_register<Crate>({.index = obj_Crate, .name = "Crate", .sprite = spr_crate})
        .collision<SolidWall>(obj_SolidWall, &CrateBody::collide_wall)
        .collision(obj_Player, &Crate::collide_player);
    rt::object_register<WinCrate>(
        {.index = obj_WinCrate, .name = "WinCrate", .sprite = spr_wincrate})
        .collision<SolidWall>(obj_SolidWall, &CrateBody::collide_wall)
        .collision(obj_Player, &WinCrate::collide_player);
    rt::object_register<WepText>({.index = obj_WepText, .name = "WepText", .depth = -50});
    rt::object_register<CrateLocker>(
        {.index = obj_CrateLocker, .name = "CrateLocker", .visible = false});
}

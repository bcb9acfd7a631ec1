// The cut halves and the flying debris, and the registration of the effect objects.
#include "game/discs.h"
#include "game/effects.h"
#include "game/explosives.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sprite_ids.h"
#include "levels/effects.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/sprite.h"
#include "runtime/world.h"

namespace {

// A push of 0.5 per step of overlap, away from the explosion.
void pushed_by(rt::Instance& self, const rt::Instance& explo) {
    self.motion_add(rt::point_direction(explo.x, explo.y, self.x, self.y), 0.5);
}

}  // namespace

void ZCorpseHalf::on_create() {
    gravity = 0.2;
    vspeed = -2;
    angleadd = rt::random(10) - 5;
    image_speed = 0;
}

void ZCorpseHalf::on_step() {
    image_angle += angleadd;
}

void ZCorpseHalf::on_outside_room() {
    instance_destroy();
}

// Each half owns the picture made for it by the cut.
void ZCorpseHalf::on_destroy() {
    const rt::Sprite* s = rt::sprite_get(sprite_index);
    if (s && s->runtime_made) rt::sprite_delete(sprite_index);
}

void ZCorpseHalf::on_room_end() {
    on_destroy();
}

void ZCorpseHalf::collide_explo(Explo& other) {
    pushed_by(*this, other);
}

void Gib::on_create() {
    gravity = 0.2;
    // Away from the first player, or to a random side without one.
    if (const Player* p = rt::first<Player>()) {
        hspeed = rt::lt(p->x, x) ? 1 : -1;
    } else {
        hspeed = rt::choose({2, -2});
    }
    vspeed = -2;
    const double dir = rt::random(360);
    const double spd = rt::random(2);
    motion_add(dir, spd);
    angleadd = rt::random(30) - 15;
    image_speed = 0;
}

void Gib::on_step() {
    image_angle += angleadd;
}

void Gib::on_outside_room() {
    instance_destroy();
}

void Gib::collide_wall(SolidWall&) {
    move_bounce_solid(true);
    speed = speed * 0.5;
}

void Gib::collide_explo(Explo& other) {
    pushed_by(*this, other);
}

void level_effects_register() {
    rt::object_register<ZCorpseHalf>({.index = obj_ZCorpseHalf, .name = "ZCorpseHalf"})
        .collision(obj_Explo, &ZCorpseHalf::collide_explo);
    rt::object_register<Gib>({.index = obj_Gib, .name = "Gib", .sprite = spr_gib})
        .collision(obj_SolidWall, &Gib::collide_wall)
        .collision(obj_Explo, &Gib::collide_explo);
    rt::object_register<LightBeam>(
        {.index = obj_LightBeam, .name = "LightBeam", .depth = -5, .sprite = spr_lightbeam});
    rt::object_register<Flames>(
        {.index = obj_Flames, .name = "Flames", .depth = -1, .sprite = spr_flames});
    rt::object_register<NewFlames>(
        {.index = obj_NewFlames, .name = "NewFlames", .depth = -1, .sprite = spr_newflames});
    rt::object_register<WallB>({.index = obj_WallB,
                                .name = "WallB",
                                .parent = obj_SolidWall,
                                .solid = true,
                                .sprite = spr_wallb});
    // A corpse or a dropped laser rifle touched by a katana stripe is cut in two.
    const auto cut = [](rt::Instance& self, rt::Instance& stripe) { scrHalf(self, stripe); };
    rt::object_add_collision(obj_ZCorpse, obj_SlashStripe, cut);
    rt::object_add_collision(obj_ZCorpseLaser, obj_SlashStripe, cut);
}

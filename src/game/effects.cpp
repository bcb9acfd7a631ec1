/*
 * Runs the short lives of smoke, dust, shells and corpses: Create events draw random spin and
 * throw, steps turn or shrink them, and they remove themselves when shrunk away, played out or
 * outside the room. Explosions and flames set a corpse burning, after which it sheds Smoke of its
 * own. Since the draws come from the shared generator, their number and order must stay the same
 * on every machine.
 */
#include "game/effects.h"

#include "game/explosives.h"
#include "game/laser.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/projectiles.h"
#include "game/sprite_ids.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/world.h"

void Smoke::on_create() {
    friction = 0.1;
    angleadd = rt::random(10) - 5;
}

void Smoke::on_step() {
    image_xscale -= 0.01;
    image_yscale -= 0.01;
    if (rt::eq(speed, 0)) {
        // Once friction has stopped the puff it shrinks by 0.11 a step instead of 0.01; from scale
        // 1 that is gone on the tenth step.
        image_xscale -= 0.1;
        image_yscale -= 0.1;
    }
    if (rt::lt(image_xscale, 0)) {
        instance_destroy();
        return;
    }
    image_angle += angleadd;
}

void Dust::on_create() {
    image_speed = 0.3;
}

void Dust::on_animation_end() {
    instance_destroy();
}

void Shell::on_create() {
    vspeed = -1 - rt::random(0.5);
    gravity = 0.2;
    // The push is drawn only when a Player exists, so a shell takes five draws with one and four
    // without.
    if (const Player* p = rt::first<Player>()) {
        const double push = 1 + rt::random(0.5);
        hspeed = -p->right * push;
    }
    // This has to follow vspeed and hspeed, since it turns the velocity they make by up to 10
    // degrees either way.
    direction += rt::random(20) - 10;
    angleadd = rt::random(10) - 5;
    image_angle = rt::random(360);
}

void Shell::on_step() {
    image_angle += angleadd;
}

void Shell::on_outside_room() {
    instance_destroy();
}

void ZCorpse::on_create() {
    gravity = 0.2;
    angleadd = rt::random(30) - 15;
    image_speed = 0;
    smoke = 0;
}

void ZCorpse::on_step() {
    image_angle += angleadd;
    if (rt::eq(smoke, 1)) {
        // Gives a puff in about one step out of five; a corpse that is not burning makes no draw
        // here.
        if (rt::lt(rt::random(5), 1)) rt::create<Smoke>(x, y);
    }
}

void ZCorpse::on_outside_room() {
    instance_destroy();
}

void ZCorpse::collide_explo(Explo& other) {
    // The direction runs from the explosion to the corpse, so each contact pushes it further away.
    motion_add(rt::point_direction(other.x, other.y, x, y), 0.5);
    smoke = 1;
}

void ZCorpse::collide_flame(Flame&) {
    smoke = 1;
}

void ZCorpseLaser::on_outside_room() {
    if (!rt::instance_exists(obj_Laser)) instance_destroy();
}

Smoke* smoke_at(double x, double y) {
    return rt::create<Smoke>(x, y);
}

void effects_register() {
    rt::object_register<Smoke>({.index = obj_Smoke, .name = "Smoke", .sprite = spr_smoke});
    rt::object_register<Dust>({.index = obj_Dust, .name = "Dust", .sprite = spr_dust});
    rt::object_register<Shell>({.index = obj_Shell, .name = "Shell", .sprite = spr_shell});
    rt::object_register<ZCorpse>({.index = obj_ZCorpse, .name = "ZCorpse"})
        .collision(obj_Explo, &ZCorpse::collide_explo)
        .collision(obj_Flame, &ZCorpse::collide_flame);
    rt::object_register<ZCorpseLaser>(
        {.index = obj_ZCorpseLaser, .name = "ZCorpseLaser", .sprite = spr_gun_laser})
        .collision<Explo>(obj_Explo, &ZCorpse::collide_explo)
        .collision<Flame>(obj_Flame, &ZCorpse::collide_flame);
}

/*
 * Moves the blades and settles what they do to walls, players, enemies and each other. Steps
 * handle a disc's sliding and the fading of slashes and marks; the collision handlers, bound to
 * object pairs in discs_register, do the rest. Damage to enemies is held back while they flash
 * from an earlier hit.
 */
#include "game/discs.h"

#include "game/effects.h"
#include "game/enemy.h"
#include "game/explosives.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "game/walls.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/world.h"

// --- Disc ---

void Disc::on_create() {
    my_health = 1;
    image_speed = 0.2;
    scrSound(snd_disc_fire);
    safe = 0;
}

void Disc::on_step() {
    if (!place_free(x, y + 1)) y -= 1;
    // This test uses the y that the line above may already have changed.
    if (!place_free(x, y - 1)) y += 1;
}

void Disc::collide_wall(SolidWall&) {
    hspeed = -hspeed;
    my_health -= 1;
    // Health starts at 1: the first wall leaves 0 and the disc bounces, the second makes it -1 and
    // ends it.
    if (rt::lt(my_health, 0)) {
        instance_destroy();
    } else {
        scrSound(snd_disc_bounce);
    }
}

void Disc::kill_stripe() {
    SlashStripe* s = rt::create<SlashStripe>(x, y);
    // Both draws are made even if no mark was created, which keeps the shared generator in step.
    // The angle replaces the mark's own random one and falls within 10 degrees of 0 or 180.
    const double tilt = rt::random(20) - 10;
    const double way = rt::choose({0, 180});
    if (s) s->image_angle = tilt + way;
}

void Disc::collide_player(Player& other) {
    if (rt::truthy(safe)) return;
    if (rt::instance_exists(obj_CoopMode) && !rt::eq(other.id(), master)) return;
    other.instance_destroy();
    count_death_cause(7);
    kill_stripe();
}

void Disc::collide_enemy(enemy& other) {
    if (!enemy_flashing(other)) {
        scrSound(snd_disc_hit);
        other.my_health -= 10;
        // An enemy at 10.5 health drops to 0.5 and gets the kill mark; one at 12 is left with 2
        // and does not.
        if (!rt::gt(other.my_health, 0.5)) kill_stripe();
    }
    enemy_flash(other);
}

void Disc::collide_explo(Explo&) {
    instance_destroy();
    if (ZCorpse* c = rt::create<ZCorpse>(x, y)) {
        c->sprite_index = sprite_index;
        c->image_index = image_index;
    }
}

// --- Slash ---

void Slash::on_create() {
    image_alpha = 1.5;
    scrSound(snd_slash);
    damage = 10;
    delay = 5;
}

void Slash::on_step() {
    // Alpha goes 1.5, 1, 0.5, 0, -0.5, so the slash ends on its fourth step.
    image_alpha -= 0.5;
    if (rt::lt(image_alpha, 0)) instance_destroy();
}

void Slash::collide_enemy(enemy& other) {
    if (enemy_flashing(other)) return;
    rt::create<SlashStripe>(other.x, other.y);
    enemy_hit(other, damage, delay);
    other.right = image_xscale;
}

void Slash::collide_disc(Disc& other) {
    // Speed carries no sign, so the swing's facing alone sets the way: a level disc at hspeed -6
    // met by image_xscale 1 leaves at 6.
    other.hspeed = image_xscale * other.speed;
}

// --- SlashStripe ---

void SlashStripe::on_create() {
    image_angle = rt::random(360);
    scrSound(snd_stripe);
}

void SlashStripe::on_step() {
    image_yscale -= 0.1;
    if (rt::lt(image_yscale, 0)) instance_destroy();
}

void SlashStripe::collide_corpse(ZCorpse&) {
    image_xscale += 0.5;
}

void SlashStripe::collide_enemy(enemy&) {
    image_xscale += 0.5;
}

void discs_register() {
    rt::object_register<Disc>({.index = obj_Disc, .name = "Disc", .sprite = spr_disc})
        .collision(obj_SolidWall, &Disc::collide_wall)
        .collision(obj_Player, &Disc::collide_player)
        .collision(obj_enemy, &Disc::collide_enemy)
        .collision(obj_Explo, &Disc::collide_explo);
    rt::object_register<Slash>({.index = obj_Slash, .name = "Slash", .sprite = spr_slash})
        .collision(obj_enemy, &Slash::collide_enemy)
        .collision(obj_Disc, &Slash::collide_disc);
    rt::object_register<SlashStripe>(
        {.index = obj_SlashStripe, .name = "SlashStripe", .sprite = spr_slashstripe})
        .collision(obj_ZCorpse, &SlashStripe::collide_corpse)
        .collision(obj_enemy, &SlashStripe::collide_enemy);
}

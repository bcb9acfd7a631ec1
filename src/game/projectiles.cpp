/*
 * Runs four kinds of shot and applies their damage, through collision methods that
 * projectiles_register ties to walls, players and enemies. Bullet and BigBullet end at the first
 * wall or target they hit, pellets bounce and slow to a stop, and a flame clings to what it burns
 * until its animation ends. A player hit asks versus_rule first and does nothing when refused, so
 * the shot flies on; enemy damage goes through enemy_hit.
 */
#include "game/projectiles.h"

#include "game/effects.h"
#include "game/enemy.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "game/walls.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"

namespace {

// A pellet's hit sound, within the `bulhit` limit.
void pellet_hit_sound() {
    // Several pellets can land close together; the first sets bulhit to 10 and the rest stay
    // silent until it is back to 0 or less.
    if (!bulhit_pellet_ready()) return;
    bulhit = 10;
    scrSound(snd_hit);
}

}  // namespace

// --- Bullet ---

void Bullet::on_create() {
    scrSound(snd_shoot);
}

void Bullet::collide_wall(SolidWall&) {
    instance_destroy();
}

void Bullet::collide_player(Player& other) {
    if (!versus_rule(other, master)) return;
    other.my_health -= 2;
    instance_destroy();
    scrSound(snd_hit);
}

void Bullet::collide_enemy(enemy& other) {
    enemy_hit(other, 2);
    instance_destroy();
    scrSound(snd_hit);
}

// --- BigBullet: every end of it sounds the hit ---

void BigBullet::on_create() {
    scrSound(snd_bigshot);
}

void BigBullet::on_destroy() {
    scrSound(snd_hit);
}

void BigBullet::collide_wall(SolidWall&) {
    instance_destroy();
}

void BigBullet::collide_player(Player& other) {
    if (!versus_rule(other, master)) return;
    other.my_health -= 10;
    // The hit sound comes from on_destroy, so playing it here as well would sound it twice.
    instance_destroy();
}

void BigBullet::collide_enemy(enemy& other) {
    enemy_hit(other, 10);
    instance_destroy();
}

// --- ShotBullet ---

void ShotBullet::on_create() {
    friction = 0.5;
}

void ShotBullet::on_step() {
    // Friction takes 0.5 off the speed each step, so a pellet at speed 10 that meets nothing lasts
    // about 20 steps.
    if (rt::eq(speed, 0)) instance_destroy();
}

void ShotBullet::collide_wall(SolidWall&) {
    move_bounce_solid(true);
    speed *= 0.6;
}

void ShotBullet::collide_player(Player& other) {
    if (!versus_rule(other, master)) return;
    other.my_health -= 2;
    instance_destroy();
    pellet_hit_sound();
}

void ShotBullet::collide_enemy(enemy& other) {
    enemy_hit(other, 2);
    // A pellet that kills flies on to the next one.
    if (rt::gt(other.my_health, 0)) {
        pellet_hit_sound();
        instance_destroy();
    }
}

// --- Flame ---

void Flame::on_create() {
    friction = 0.05;
    image_angle = rt::random(360);
    // Sets the flame's life, since it ends with its animation: a ten-frame sprite takes 50 steps
    // at 0.2 and about 25 near 0.4.
    image_speed = rt::random(0.2) + 0.2;
    gravity = 0.1;
    vspeed -= 0.5;
    sprite_index = static_cast<int>(rt::choose({spr_flame1, spr_flame2}));
    scrSound(snd_flame);
    master = rt::noone;
}

void Flame::on_step() {
    direction += rt::random(10) - 5;
}

void Flame::collide_wall(SolidWall&) {
    hspeed = 0;
    vspeed *= 0.5;
}

void Flame::stick_to(rt::Instance& target) {
    x = target.x + rt::random(10) - 5;
    y = target.y + rt::random(10) - 5;
    scrSound(snd_burn);
    // From scale 1, about five touches bring it to 2, where growth stops.
    if (rt::lt(image_xscale, 2)) {
        image_xscale += 0.2;
        image_yscale += 0.2;
    }
}

void Flame::collide_player(Player& other) {
    if (!versus_rule(other, master)) return;
    // The flame is not destroyed and no flash is tested here, so a player loses 1 health at each
    // step of contact.
    other.my_health -= 1;
    stick_to(other);
}

void Flame::collide_enemy(enemy& other) {
    if (enemy_flashing(other)) return;
    enemy_hit(other, 1, 3);
    stick_to(other);
}

void Flame::on_outside_room() {
    action_wrap(false, true);
}

void Flame::on_animation_end() {
    instance_destroy();
}

void Flame::on_destroy() {
    Smoke* s = smoke_at(x, y);
    // Drawn before the null test, so this draw happens whether or not smoke_at gave a puff.
    const double dir = rt::random(360);
    if (s) s->motion_add(dir, 1);
}

void Flame::on_draw() {
    rt::draw_set_blend_mode(rt::bm_add);
    rt::draw_sprite_ext(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle,
                        rt::c_white, 1);
    // The blend mode is shared drawing state; left additive, it would brighten whatever is drawn
    // next.
    rt::draw_set_blend_mode(rt::bm_normal);
}

// A collide_ method is called by the engine only through its line here, while the on_ methods are
// virtual overrides and need none.
void projectiles_register() {
    rt::object_register<Bullet>({.index = obj_Bullet, .name = "Bullet", .sprite = spr_bullet})
        .collision(obj_SolidWall, &Bullet::collide_wall)
        .collision(obj_Player, &Bullet::collide_player)
        .collision(obj_enemy, &Bullet::collide_enemy);
    rt::object_register<BigBullet>(
        {.index = obj_BigBullet, .name = "BigBullet", .sprite = spr_bigbullet})
        .collision(obj_SolidWall, &BigBullet::collide_wall)
        .collision(obj_Player, &BigBullet::collide_player)
        .collision(obj_enemy, &BigBullet::collide_enemy);
    rt::object_register<ShotBullet>(
        {.index = obj_ShotBullet, .name = "ShotBullet", .sprite = spr_shotbullet})
        .collision(obj_SolidWall, &ShotBullet::collide_wall)
        .collision(obj_Player, &ShotBullet::collide_player)
        .collision(obj_enemy, &ShotBullet::collide_enemy);
    rt::object_register<Flame>({.index = obj_Flame, .name = "Flame", .sprite = spr_flame1})
        .collision(obj_SolidWall, &Flame::collide_wall)
        .collision(obj_Player, &Flame::collide_player)
        .collision(obj_enemy, &Flame::collide_enemy);
}

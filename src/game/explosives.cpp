/*
 * Runs the exploding projectiles from launch through flight and contact to the blast. The
 * collision, alarm and Step handlers end a projectile with instance_destroy() and leave the burst
 * to on_destroy(), so a hit, a spent fuse and a loss of speed share one ending. Rockets, grenades
 * and mines pass their master on through weapon_explosion(); a breakable wall makes a bare Explo
 * instead, which can break the next wall in turn. Random values are drawn in separate statements
 * before the null checks, so their order and number do not depend on whether the puff or flame was
 * made.
 */
#include "game/explosives.h"

#include "game/backcont.h"
#include "game/effects.h"
#include "game/enemy.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/projectiles.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/world.h"

namespace {

// The advanced bounce of grenades: slower after each wall, and dead still below 0.1.
void bounce(rt::Instance& self) {
    self.move_bounce_solid(true);
    self.speed *= 0.7;
    // Without this cut the speed would only shrink towards zero: 0.14 becomes 0.098 here and is
    // set to 0.
    if (rt::lt(self.speed, 0.1)) self.speed = 0;
}

}  // namespace

void weapon_explosion(const Projectile& maker) {
    Explo* e = rt::create<Explo>(maker.x, maker.y + 1);
    if (!e) return;
    // These must follow rt::create: Explo's Create runs inside it and sets fromrocket back to 0.
    e->fromrocket = 1;
    e->master = maker.master;
}

// --- Explo ---

void Explo::on_create() {
    image_speed = 0.1;
    backcont_add_shake(5);
    // The shake is added for each explosion, but the sound is held back by bulhit, which the
    // pellet hits share, so a chain of blasts does not stack its sounds.
    if (bulhit_explosion_ready()) {
        scrSound(snd_explosion);
        bulhit = 10;
    }
    image_xscale = 0.5;
    image_yscale = 0.5;
    fromrocket = 0;
}

void Explo::on_step() {
    // The blast starts at half size and reaches full size after ten steps, 0.5 + 10 * 0.05 = 1.
    image_xscale += 0.05;
    image_yscale += 0.05;
}

void Explo::collide_player(Player& other) {
    // master counts only when fromrocket is 1, since a wall's explosion never sets it. Nothing
    // here ends the explosion, so the 8 is taken again on each further call.
    if (rt::eq(fromrocket, 1) && coop_safe_rule(other, master)) other.my_health -= 8;
}

void Explo::collide_enemy(enemy& other) {
    enemy_hit(other, 8);
}

void Explo::on_animation_end() {
    for (int i = 0; i < 5; ++i) {
        Smoke* s = smoke_at(x, y);
        const double dir = rt::random(360);
        const double spd = rt::random(2) + 1;
        if (s) s->motion_add(dir, spd);
    }
    instance_destroy();
}

// --- ExploWall ---

void ExploWall::on_create() {
    death = 0;
}

void ExploWall::collide_explo(Explo&) {
    // The first contact only marks the wall and the second destroys it, which delays each link of
    // a chain of walls.
    if (rt::eq(death, 0)) {
        death = 1;
    } else {
        instance_destroy();
    }
}

void ExploWall::collide_bigbullet(BigBullet&) {
    instance_destroy();
}

void ExploWall::on_destroy() {
    rt::create<Explo>(x + 5, y + 5);
}

// --- Rocket ---

void Rocket::on_create() {
    scrSound(snd_rocket);
}

void Rocket::on_step() {
    // Fired at speed 1, a rocket needs about 45 steps to reach 10.
    if (rt::lt(speed, 10)) speed += 0.2;
    Smoke* s = smoke_at(x, y);
    // An angle of 160 to 200 degrees from the heading sends the puff backwards, within 20 degrees
    // of straight behind.
    const double dir = direction + 160 + rt::random(40);
    const double spd = rt::random(speed * 0.5);
    if (s) s->motion_add(dir, spd);
}

void Rocket::collide_wall(SolidWall&) {
    instance_destroy();
}

void Rocket::collide_player(Player& other) {
    // A player the rule protects does not stop the rocket: it flies on unspent.
    if (!coop_safe_rule(other, master)) return;
    other.my_health -= 2;
    instance_destroy();
}

void Rocket::collide_enemy(enemy& other) {
    // The 2 is for the direct hit alone; the explosion made by on_destroy() deals its own damage
    // on top.
    enemy_hit(other, 2);
    instance_destroy();
}

void Rocket::on_destroy() {
    weapon_explosion(*this);
}

// --- Nade ---

void Nade::on_create() {
    scrSound(snd_nade);
    gravity = 0.2;
    friction = 0.01;
    // The fuse bounds the life of a grenade that keeps moving; one that slows below 0.2 goes off
    // earlier, in on_step().
    alarm[0] = 300;
}

void Nade::on_step() {
    // Whoever creates a grenade must give it speed before its first Step, or this check ends it at
    // once.
    if (rt::lt(speed, 0.2)) instance_destroy();
}

void Nade::on_alarm(int k) {
    if (k == 0) instance_destroy();
}

void Nade::collide_wall(SolidWall&) {
    bounce(*this);
}

void Nade::collide_player(Player& other) {
    if (!coop_safe_rule(other, master)) return;
    other.my_health -= 2;
    instance_destroy();
}

void Nade::collide_enemy(enemy& other) {
    enemy_hit(other, 2);
    instance_destroy();
}

void Nade::on_outside_room() {
    action_wrap(false, true);
}

void Nade::on_destroy() {
    weapon_explosion(*this);
}

// --- Mine ---

void Mine::on_create() {
    // image_speed doubles as the armed flag: 0 until the alarm, 0.2 after it. Changing it for
    // looks alone would arm or disarm the mine.
    image_speed = 0;
    alarm[0] = 40;
    scrSound(snd_mine_laid);
}

void Mine::on_alarm(int k) {
    if (k != 0) return;
    image_speed = 0.2;
    scrSound(snd_mine_armed);
}

void Mine::on_step() {
    // Looks one pixel past the next fall, so gravity stops on the ground and returns if the
    // support goes.
    gravity = place_free(x, y + 1 + vspeed) ? 0.2 : 0;
}

void Mine::collide_wall(SolidWall&) {
    // The move comes before vspeed is cleared, because direction still has to hold the course of
    // the fall.
    move_contact_solid(direction, 6);
    vspeed = 0;
}

void Mine::collide_player(Player& other) {
    // Contact does no damage itself; the explosion does.
    if (rt::gt(image_speed, 0) && coop_safe_rule(other, master)) instance_destroy();
}

void Mine::collide_enemy(enemy&) {
    if (rt::gt(image_speed, 0)) instance_destroy();
}

void Mine::on_outside_room() {
    action_wrap(false, true);
}

void Mine::on_destroy() {
    weapon_explosion(*this);
}

// --- NapNade ---

void NapNade::on_create() {
    scrSound(snd_nade);
    gravity = 0.2;
    friction = 0.01;
    alarm[0] = 300;
    dead = 0;
}

void NapNade::on_step() {
    if (rt::lt(speed, 0.2)) instance_destroy();
    // The draw is made only once dead is 1, and gives a puff in about one step of three.
    if (rt::eq(dead, 1) && rt::lt(rt::random(3), 1)) {
        Smoke* s = smoke_at(x, y);
        const double dir = rt::random(360);
        const double spd = rt::random(2);
        if (s) s->motion_add(dir, spd);
    }
}

void NapNade::on_alarm(int k) {
    if (k == 0 || k == 2) instance_destroy();
}

void NapNade::collide_wall(SolidWall&) {
    // Only the first wall contact starts the ten-step fuse, so later bounces cannot put it off.
    // The test must stand before dead is set.
    if (rt::eq(dead, 0)) alarm[2] = 10;
    dead = 1;
    bounce(*this);
}

void NapNade::collide_enemy(enemy& other) {
    // A flash without damage: the harm is left to the flames.
    enemy_flash(other);
    instance_destroy();
}

void NapNade::on_outside_room() {
    action_wrap(false, true);
}

void NapNade::on_destroy() {
    for (int i = 0; i < 30; ++i) {
        Flame* f = rt::create<Flame>(x, y);
        const double dir = rt::random(360);
        const double spd = rt::random(1) + 2;
        if (f) f->motion_add(dir, spd);
    }
    scrSound(snd_napalm);
}

void explosives_register() {
    rt::object_register<Explo>({.index = obj_Explo, .name = "Explo", .sprite = spr_explo})
        .collision(obj_Player, &Explo::collide_player)
        .collision(obj_enemy, &Explo::collide_enemy);
    // With obj_SolidWall as parent, the wall handlers of the projectiles apply to this block too.
    rt::object_register<ExploWall>({.index = obj_ExploWall,
                                    .name = "ExploWall",
                                    .parent = obj_SolidWall,
                                    .solid = true,
                                    .sprite = spr_explowall})
        .collision(obj_Explo, &ExploWall::collide_explo)
        .collision(obj_BigBullet, &ExploWall::collide_bigbullet);
    rt::object_register<Rocket>({.index = obj_Rocket, .name = "Rocket", .sprite = spr_rocket})
        .collision(obj_SolidWall, &Rocket::collide_wall)
        .collision(obj_Player, &Rocket::collide_player)
        .collision(obj_enemy, &Rocket::collide_enemy);
    rt::object_register<Nade>({.index = obj_Nade, .name = "Nade", .sprite = spr_nade})
        .collision(obj_SolidWall, &Nade::collide_wall)
        .collision(obj_Player, &Nade::collide_player)
        .collision(obj_enemy, &Nade::collide_enemy);
    rt::object_register<Mine>({.index = obj_Mine, .name = "Mine", .sprite = spr_mine})
        .collision(obj_SolidWall, &Mine::collide_wall)
        .collision(obj_Player, &Mine::collide_player)
        .collision(obj_enemy, &Mine::collide_enemy);
    rt::object_register<NapNade>({.index = obj_NapNade, .name = "NapNade", .sprite = spr_nade})
        .collision(obj_SolidWall, &NapNade::collide_wall)
        .collision(obj_enemy, &NapNade::collide_enemy);
}

/*
 * Both bosses run on alarm 0, which re-arms itself each time it fires and then makes an enemy or a
 * shot. Boss1OLD also walks and falls in Step, where low health sets a death flag that the
 * following Step turns into destruction; on_destroy() then leaves the corpse and counts the kill.
 * bosses_register() binds the classes to their objects and connects the collide methods to the
 * objects they react to.
 */
#include "levels/bosses.h"

#include "game/backcont.h"
#include "game/effects.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "game/walls.h"
#include "levels/challenge_win.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/world.h"

void Boss1::on_create() {
    image_speed = 0.05;
    image_xscale = 2;
    image_yscale = 2;
    // The first enemy comes after 2 steps instead of the usual 70.
    alarm[0] = 2;
}

void Boss1::on_alarm(int k) {
    if (k != 0) return;
    alarm[0] = 70;
    // Repeated entries act as weights: a Zombie has 4 chances in 7, the other three kinds 1 in 7
    // each.
    const double kind = rt::choose({obj_Zombie, obj_Zombie, obj_Zombie, obj_Zombie, obj_Flyer,
                                    obj_Fattie, obj_ZombieRow});
    rt::instance_create(x, y, static_cast<int>(kind));
}

void Boss1::on_step() {
    // With a goal of 1 the check is mycrates > -1, which already holds at zero crates.
    scrCrateWin(1);
}

void Boss1::collide_player(Player& other) {
    other.instance_destroy();
}

void Boss1::collide_enemy(enemy& other) {
    other.right = 1;
}

void Boss1OLD::on_create() {
    right = rt::choose({1, -1});
    mycol = 16777215;
    image_speed = 0.1;
    my_health = 1000;
    death = 0;
    // The first shot comes one shot interval after it appears.
    alarm[0] = 90;
}

void Boss1OLD::on_step() {
    // When the next pixel is blocked the boss only turns round, and walks again from the next
    // Step.
    if (place_free(x + right, y)) {
        x += right;
    } else {
        right = -right;
    }
    // Looks one pixel past the coming fall: at vspeed 3 it tests y + 4. Once collide_wall() has
    // cleared vspeed, a standing boss no longer passes the landing test below, so sound and shake
    // stop.
    if (place_free(x, y + 1 + vspeed)) {
        gravity = 0.5;
    } else {
        if (rt::gt(vspeed, 0)) {
            scrSound(snd_land);
            backcont_add_shake(4);
        }
        gravity = 0;
    }
    if (rt::eq(death, 1)) {
        instance_destroy();
        return;
    }
    // The flag is read above this line, so the boss is destroyed one Step after its health reaches
    // 0.5 or less.
    if (!rt::gt(my_health, 0.5)) death = 1;
}

void Boss1OLD::collide_wall(SolidWall&) {
    move_contact_solid(direction, 8);
    vspeed = 0;
}

void Boss1OLD::on_alarm(int k) {
    if (k == 1) {
        // Alarm 1 belongs to the parent class and must be passed on, since this override hides the
        // parent's handler.
        enemy::on_alarm(k);  // the end of a hit flash
        return;
    }
    if (k != 0) return;
    // Re-armed before the search for a player, so shooting resumes by itself if there is none now
    // and one appears later.
    alarm[0] = 90;
    const Player* p = rt::first<Player>();
    if (!p) return;
    if (rt::Instance* shot = rt::instance_get(rt::instance_create(x, y, obj_Boss1Attack))) {
        shot->direction = rt::point_direction(shot->x, shot->y, p->x, p->y);
        // The picture faces the way the boss walks, which may differ from the direction of the
        // shot.
        shot->image_xscale = right;
        shot->speed = 2;
    }
}

void Boss1OLD::on_outside_room() {
    action_wrap(false, true);
    right = rt::choose({1, -1});
}

void Boss1OLD::on_draw() {
    rt::draw_sprite_ext(sprite_index, image_index, x, y, right, 1, 0, static_cast<int>(mycol), 1);
}

void Boss1OLD::on_destroy() {
    // The corpse copies the current frame and facing so that it matches the boss at death. If none
    // can be made, the kill still counts.
    if (ZCorpse* c = rt::create<ZCorpse>(x, y)) {
        c->sprite_index = sprite_index;
        c->image_index = image_index;
        c->image_xscale = right;
    }
    rt::field_set<BackCont>(&BackCont::kills, rt::field<BackCont>(&BackCont::kills) + 1);
    scrSound(snd_fattie_death);
}

void bosses_register() {
    rt::object_register<Boss1>({.index = obj_Boss1, .name = "Boss1", .sprite = spr_boss1})
        .collision(obj_Player, &Boss1::collide_player)
        .collision(obj_enemy, &Boss1::collide_enemy);
    // An enemy kind, so projectiles wear it down and it can die.
    rt::object_register<Boss1OLD>({.index = obj_Boss1OLD,
                                   .name = "Boss1OLD",
                                   .parent = obj_enemy,
                                   .sprite = spr_boss1old})
        .collision(obj_SolidWall, &Boss1OLD::collide_wall);
    rt::object_register<Boss1Attack>(
        {.index = obj_Boss1Attack, .name = "Boss1Attack", .sprite = spr_boss1attack});
    rt::object_add_collision(obj_Boss1Attack, obj_SolidWall,
                             [](rt::Instance& self, rt::Instance&) { self.instance_destroy(); });
}

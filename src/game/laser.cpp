/*
 * Runs the shot in two phases kept apart by `charge`: while it counts down, a step only moves the
 * charge along and returns; afterwards the steps stretch, thin and end the beam. The sign of
 * `image_xscale` carries the facing through both.
 */
#include "game/laser.h"

#include "game/backcont.h"
#include "game/effects.h"
#include "game/enemy.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/world.h"

void Laser::on_create() {
    charge = 40;
    scrSound(snd_laser_charge);
}

void Laser::on_step() {
    if (rt::gt(charge, 0)) {
        charge -= 1;
        if (const Player* m = rt::instance_get_as<Player>(static_cast<int>(master))) {
            // The position uses the facing of the step before: the charge turns one step late.
            x = m->x + image_xscale * 10;
            y = m->y;
            image_xscale = m->right;
        } else if (const ZCorpseLaser* rifle = rt::first<ZCorpseLaser>()) {
            image_angle = rifle->image_angle;
            x = rifle->x + rt::lengthdir_x(image_xscale * 10, image_angle);
            y = rifle->y + rt::lengthdir_y(image_xscale * 10, image_angle);
        }
        // The step that takes `charge` from 1 to 0 still ends here, so the beam starts on the 41st
        // step. From then on it stays where it was fired.
        return;
    }
    // A scale of 1 or -1 marks the first beam step; it becomes 100 or -100, so the sound and the
    // added shake are not repeated.
    if (rt::eq(rt::abs(image_xscale), 1)) {
        scrSound(snd_laser_shot);
        backcont_add_shake(4);
        image_xscale *= 100;
    }
    if (BackCont* b = rt::first<BackCont>(); b && rt::lt(b->shake, 2)) {
        rt::field_set<BackCont>(&BackCont::shake, 2.0);
    }
    image_yscale -= 0.1;
    if (rt::lt(image_yscale, 0)) instance_destroy();
}

void Laser::collide_player(Player& other) {
    if (!coop_safe_rule(other, master)) return;
    other.my_health -= 5;
    smoke_at(other.x, other.y);
}

void Laser::collide_enemy(enemy& other) {
    enemy_hit(other, 5);
    smoke_at(other.x, other.y);
}

void Laser::on_draw() {
    if (const Player* m = rt::instance_get_as<Player>(static_cast<int>(master))) {
        rt::draw_sprite_ext(spr_gun_laser, 0, rt::round(m->x), rt::round(m->y), m->right, 1, 0,
                            static_cast<int>(m->mycol), 1);
    }
    rt::draw_sprite_ext(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle,
                        rt::c_white, 1);
}

void Laser::on_destroy() {
    const Player* m = rt::instance_get_as<Player>(static_cast<int>(master));
    // A master still holding weapon 14 keeps its rifle, and without a master nothing is dropped.
    if (!m || rt::eq(m->wep, 14)) return;
    player_throw_gun(*m, rt::create<ZCorpse>(m->x, m->y), 14);
}

void laser_register() {
    rt::object_register<Laser>({.index = obj_Laser, .name = "Laser", .sprite = spr_laser})
        .collision(obj_Player, &Laser::collide_player)
        .collision(obj_enemy, &Laser::collide_enemy);
}

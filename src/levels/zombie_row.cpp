// The row spawner and the registration of the enemy objects.
#include "game/object_ids.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "game/walls.h"
#include "levels/enemies.h"
#include "levels/room_objects.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/world.h"

// The direction is drawn once for the whole row, so its zombies all set out the same way.
void ZombieRow::on_create() {
    right = rt::choose({1, -1});
    alarm[0] = 1;
    const bool sfmt = rt::eq(rt::field<UberCont>(&UberCont::difficulty), 3) ||
                      rt::instance_exists(obj_Chall10);
    // This is the number of zombies in the row, as each alarm uses up one and releases one.
    ammo = sfmt ? 4 : 3;
}

// With ammo 3 the alarms leave 2, 1 and 0. The first comes after 1 and the others 15 apart, and
// the third also destroys the spawner, giving three zombies in all.
void ZombieRow::on_alarm(int k) {
    if (k != 0) return;
    ammo -= 1;
    if (rt::lt(ammo, 1)) instance_destroy();  // the release below still happens
    alarm[0] = 15;
    // The row's direction replaces the random one that Walker::on_create picks; without this the
    // zombies would scatter.
    if (Zombie* z = rt::create<Zombie>(x, y)) z->right = right;
}

// Zombie and Fattie share the wall handler of Walker, while Flyer brings its own. A new enemy
// needs both collision entries here to meet walls and kill zones in the same way.
void enemies_register() {
    rt::object_register<Zombie>({.index = obj_Zombie,
                                 .name = "Zombie",
                                 .parent = obj_enemy,
                                 .sprite = spr_zombie_walk})
        .collision<SolidWall>(obj_SolidWall, &Walker::collide_wall)
        .collision<EnemyKillZone>(obj_EnemyKillZone, &EnemyBase::collide_killzone);
    rt::object_register<Fattie>({.index = obj_Fattie,
                                 .name = "Fattie",
                                 .parent = obj_enemy,
                                 .sprite = spr_fattie_walk})
        .collision<SolidWall>(obj_SolidWall, &Walker::collide_wall)
        .collision<EnemyKillZone>(obj_EnemyKillZone, &EnemyBase::collide_killzone);
    rt::object_register<Flyer>(
        {.index = obj_Flyer, .name = "Flyer", .parent = obj_enemy, .sprite = spr_flyer})
        .collision(obj_SolidWall, &Flyer::collide_wall)
        .collision<EnemyKillZone>(obj_EnemyKillZone, &EnemyBase::collide_killzone);
    // The spawner gets no sprite, parent or collisions: it is only a hidden timer at a position.
    rt::object_register<ZombieRow>({.index = obj_ZombieRow, .name = "ZombieRow", .visible = false});
}

/*
 * Ties the Player to its collision handlers and runs the registration of each related module in
 * one call. The enemy handler is attached to the parent `obj_enemy`, so one entry serves Zombie,
 * Flyer and Fattie.
 */
#include "game/player_register.h"

#include "game/backcont.h"
#include "game/discs.h"
#include "game/effects.h"
#include "game/enemy.h"
#include "game/explosives.h"
#include "game/laser.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/player_respawn.h"
#include "game/projectiles.h"
#include "game/walls.h"
#include "runtime/object.h"

// The order of this chain does not set the order of the events, which run by ascending target
// index: `obj_SolidWall` (28) comes before `obj_OneWayPlatform` (30).
void player_register_object() {
    // Every character's sprites share one mask, and so does the Player whatever it shows.
    rt::object_register<Player>({.index = obj_Player, .name = "Player", .sprite = 1, .mask = 1})
        .collision(obj_SolidWall, &Player::collide_wall)
        .collision(obj_Flame, &Player::collide_flame)
        .collision(obj_Slash, &Player::collide_slash)
        .collision(obj_enemy, &Player::collide_enemy)
        .collision(obj_OneWayPlatform, &Player::collide_platform)
        .collision(obj_Boss1Attack, &Player::collide_boss_attack);
}

void players_register() {
    walls_register();
    enemy_register();
    backcont_register();
    effects_register();
    player_register_object();
    respawn_register();
    projectiles_register();
    explosives_register();
    laser_register();
    discs_register();
}

#include "game/enemy.h"

#include "game/object_ids.h"
#include "game/sprite_ids.h"
#include "runtime/object.h"
#include "runtime/real.h"

void enemy::on_alarm(int k) {
    if (k == 1) mycol = 16777215;
}

void enemy_flash(enemy& e, double steps) {
    e.mycol = 255;
    e.alarm[1] = steps;
}

void enemy_hit(enemy& e, double damage, double steps) {
    e.my_health -= damage;
    enemy_flash(e, steps);
}

bool enemy_flashing(const enemy& e) {
    return rt::eq(e.mycol, 255);
}

void enemy_register() {
    rt::object_register<enemy>({.index = obj_enemy, .name = "enemy"});
    // The levels module registers the shot again with its own picture; until then it looks
    // like a big bullet.
    rt::object_register<Boss1Attack>(
        {.index = obj_Boss1Attack, .name = "Boss1Attack", .sprite = spr_bigbullet});
}

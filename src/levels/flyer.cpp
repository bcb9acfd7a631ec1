// The flying enemy: it drifts down, steers towards the first player and bounces off walls,
// pulled towards the nearest player at each bounce.
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "levels/enemies.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/world.h"

const EnemyKind& Flyer::kind() const {
    static const EnemyKind k{.angry_walk = spr_flyer_angry,
                             .image_speed = 0.2,
                             .health = 4,
                             .kill = 2,
                             .death_sound = snd_flyer_death};
    return k;
}

void Flyer::on_create() {
    right = rt::choose({1, -1});
    direction = 250 + rt::random(40);  // downward; no speed yet
    setup();
}

void Flyer::on_step() {
    if (const Player* p = rt::first<Player>()) right = rt::le(p->x, x) ? -1 : 1;
    if (rt::lt(y, 20)) vspeed = vspeed + 0.1;  // pushed down from the top edge
    if (rt::lt(rt::abs(hspeed), 0.4)) hspeed = hspeed + right * 0.1;
    vspeed = vspeed + 0.01;
    speed = rt::eq(angry, 1) ? 1.4 : 0.7;
    dying();
}

void Flyer::collide_wall(SolidWall&) {
    move_bounce_solid(true);
    const int nearest = rt::instance_nearest(x, y, obj_Player);
    if (const rt::Instance* p = rt::instance_get(nearest)) {
        motion_add(rt::point_direction(x, y, p->x, p->y), 0.5);
    }
    direction = direction + rt::random(60) - 30;
}

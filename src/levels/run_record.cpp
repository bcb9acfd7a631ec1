#include "levels/run_record.h"

#include "game/object_ids.h"
#include "game/player.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

void RunRecord::on_draw() {
    // Every record holds the same shake, so each lowers it alike; the last one's view stays.
    if (rt::gt(shake, 10)) shake = 10;
    const double dx = rt::random(shake);
    rt::view_xview[0] = rt::round(10 + dx - shake * 0.5);
    const Player* p = rt::first<Player>();
    if (p && rt::instance_exists(obj_ScrollMarker)) {
        const double dy = rt::random(shake);
        rt::view_yview[0] = rt::round(p->y - rt::view_hview[0] * 0.5 + dy - shake * 0.5);
    } else {
        const double dy = rt::random(shake);
        rt::view_yview[0] = rt::round(10 + dy - shake * 0.5);
    }
    if (rt::gt(shake, 0)) {
        shake -= 0.5;
    } else {
        shake = 0;
    }
    if (rt::gt(shake, 5)) shake -= 1;
}

void run_record_register() {
    rt::object_register<RunRecord>({.index = obj_BackCont, .name = "BackCont"});
}

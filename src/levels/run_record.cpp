/*
 * Overrides where the view's top rests, and registers the class under the index and name of
 * `BackCont`, so that object is made with this behaviour.
 */
#include "levels/run_record.h"

#include "game/object_ids.h"
#include "game/player.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

double RunRecord::view_top_at_rest() const {
    const Player* p = rt::first<Player>();
    // Half the view height above the player centres them: at y 300 with a view 240 high, the top
    // is 180. The result is not clamped to the room here.
    if (p && rt::instance_exists(obj_ScrollMarker)) return p->y - rt::view_hview[0] * 0.5;
    return BackCont::view_top_at_rest();
}

void run_record_register() {
    rt::object_register<RunRecord>({.index = obj_BackCont, .name = "BackCont"});
}

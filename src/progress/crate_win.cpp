/*
 * Turns every crate into a winning one when the first player's next pickup would reach the goal.
 */
#include "progress/crate_win.h"

#include "game/object_ids.h"
#include "game/player.h"
#include "runtime/real.h"
#include "runtime/world.h"

void scrCrateWin(double goal) {
    const Player* p = rt::first<Player>();
    if (!p || !rt::gt(p->mycrates, goal - 2)) return;
    for (rt::Instance* crate : rt::instances_of(obj_Crate)) {
        crate->instance_change(obj_WinCrate, false);
    }
}

/*
 * Looks up a level's stored best through the first UberCont and, separately, turns crates into
 * winning ones when the player is one short of the goal.
 */
#include "progress/level_score.h"

#include <cmath>

#include "game/object_ids.h"
#include "game/player.h"
#include "game/uber_cont.h"
#include "levels/director.h"
#include "runtime/real.h"
#include "runtime/world.h"

double scrLevelScore(double level, double difficulty) {
    UberCont* uc = rt::first<UberCont>();
    if (!uc) return 0;
    const ModeBests bests = mode_bests(*uc, difficulty);
    // A mode without a score list leaves scores null and gives 0.
    return bests.scores ? bests.scores->get(std::trunc(level)) : 0;
}

void scrCrateWin(double goal) {
    const Player* p = rt::first<Player>();
    // With a goal of 10, 8 crates are too few and 9 are enough.
    if (!p || !rt::gt(p->mycrates, goal - 2)) return;
    for (rt::Instance* crate : rt::instances_of(obj_Crate)) {
        crate->instance_change(obj_WinCrate, false);
    }
}

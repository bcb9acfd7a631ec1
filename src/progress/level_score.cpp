#include "progress/level_score.h"

#include <vector>

#include "game/object_ids.h"
#include "game/player.h"
#include "game/uber_cont.h"
#include "runtime/real.h"
#include "runtime/world.h"

double scrLevelScore(double level, double difficulty) {
    const UberCont* uc = rt::first<UberCont>();
    if (!uc) return 0;
    const double L = static_cast<int>(level);
    switch (static_cast<int>(difficulty)) {
        case 2: return uc->best.get(L);
        case 3: return uc->bestS.get(L);
        case 4: return uc->bestA.get(L);
        default: return 0;
    }
}

void scrCrateWin(double goal) {
    const Player* p = rt::first<Player>();
    if (!p || !rt::gt(p->mycrates, goal - 2)) return;
    for (rt::Instance* crate : rt::instances_of(obj_Crate)) crate->instance_change(obj_WinCrate, false);
}

/*
 * Turns crates into goal crates just before a challenge is won, and later passes the win on to the
 * select screen. The carrier checks for that screen in each Step, updates its selection and the
 * saved limit together, and then destroys itself.
 */
#include "levels/challenge_win.h"

#include "game/object_ids.h"
#include "game/player.h"
#include "game/uber_cont.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/world.h"

void scrCrateWin(double goal) {
    const Player* p = rt::first<Player>();
    // For a goal of 10 this passes at 9 crates, since 9 > 8, and fails at 8.
    if (!p || !rt::gt(p->mycrates, goal - 2)) return;
    for (rt::Instance* crate : rt::instances_of(obj_Crate)) {
        crate->instance_change(obj_WinCrate, false);
    }
}

void challengewin::on_step() {
    if (!rt::instance_exists(obj_ChallengeSelect)) return;  // waits, across rooms
    const double won = level;
    rt::with<ChallengeSelect>([won](ChallengeSelect& screen) {
        if (!rt::lt(won, screen.challengemax)) return;  // the last one unlocks nothing
        screen.level = won + 1;
        // The limit is only ever raised: winning challenge 3 again with a limit of 8 leaves it at
        // 8.
        if (UberCont* uc = rt::first<UberCont>(); uc && rt::lt(uc->challengemax, won + 1)) {
            uc->challengemax = won + 1;
        }
    });
    instance_destroy();
}

void challenge_win_register() {
    rt::object_register<challengewin>({.index = obj_challengewin,
                                       .name = "challengewin",
                                       .visible = false,
                                       .persistent = true});
    // A plain screen until the progress module registers its own under this object.
    rt::object_register<ChallengeSelect>(
        {.index = obj_ChallengeSelect, .name = "ChallengeSelect"});
}

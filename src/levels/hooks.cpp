/*
 * Passes each call of a level run on to the function pointer installed for it in `g_levels_hooks`,
 * and simply returns while that pointer is null.
 */
#include "levels/hooks.h"

void levels_submit() {
    if (g_levels_hooks.scrSubmit) g_levels_hooks.scrSubmit();
}

void levels_submit_crates() {
    if (g_levels_hooks.scrSubmitCrates) g_levels_hooks.scrSubmitCrates();
}

void levels_crate_win(double goal) {
    if (g_levels_hooks.scrCrateWin) g_levels_hooks.scrCrateWin(goal);
}

void levels_challengewin_create(double x, double y, double level) {
    if (g_levels_hooks.challengewin_create) g_levels_hooks.challengewin_create(x, y, level);
}

#include "levels/hooks.h"

#include "game/hooks.h"
#include "game/uber_cont.h"
#include "levels/director.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

double levels_level_score(double level, double difficulty) {
    if (g_levels_hooks.scrLevelScore) return g_levels_hooks.scrLevelScore(level, difficulty);
    UberCont* uc = rt::first<UberCont>();
    if (!uc) return 0;
    const ModeBests bests = mode_bests(*uc, difficulty);
    return bests.scores ? bests.scores->get(level) : 0;
}

void levels_unlock_check() {
    if (g_levels_hooks.scrUnlockCheck) g_levels_hooks.scrUnlockCheck();
}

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

void levels_save_int(const std::string& section, const std::string& key, double value) {
    game_profile_save_string(section, key, rt::string(rt::round(value)));
}

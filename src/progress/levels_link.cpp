#include "progress/levels_link.h"

#include "levels/hooks.h"
#include "progress/level_score.h"

void progress_levels_install() {
    g_levels_hooks.scrLevelScore = scrLevelScore;
    g_levels_hooks.scrCrateWin = scrCrateWin;
}

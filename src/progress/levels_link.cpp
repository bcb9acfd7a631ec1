/*
 * Points the level runs' crate win hook at this module's function.
 */
#include "progress/levels_link.h"

#include "levels/hooks.h"
#include "progress/crate_win.h"

void progress_levels_install() {
    g_levels_hooks.scrCrateWin = scrCrateWin;
}

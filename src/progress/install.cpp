#include "progress/install.h"

#include "game/hooks.h"
#include "progress/profile.h"

void progress_install() {
    g_game_hooks.scrGameLoad = scrGameLoad;
    g_game_hooks.scrGameSaveString = scrGameSaveString;
}

/*
 * Runs the registration functions of the level modules one after another and does no other work;
 * the objects of a further level module would need their call added here.
 */
#include "levels/install.h"

#include "levels/backdrops.h"
#include "levels/bosses.h"
#include "levels/boxes.h"
#include "levels/challenge_win.h"
#include "levels/crates.h"
#include "levels/director.h"
#include "levels/effects.h"
#include "levels/enemies.h"
#include "levels/room_objects.h"
#include "levels/run_record.h"
#include "levels/tut_spawner.h"

void levels_install() {
    run_record_register();
    room_objects_register();
    tut_spawner_register();
    director_register();
    crates_register();
    challenge_win_register();
    enemies_register();
    boxes_register();
    bosses_register();
    level_effects_register();
    backdrops_register();
}

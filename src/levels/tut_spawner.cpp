/*
 * Registers the plain tutorial director under its object index and name.
 */
#include "levels/tut_spawner.h"

#include "game/object_ids.h"
#include "runtime/object.h"

void tut_spawner_register() {
    rt::object_register<TutSpawner>({.index = obj_TutSpawner, .name = "TutSpawner"});
}

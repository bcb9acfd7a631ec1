/*
 * Makes the mode markers known to the runtime as invisible objects, so that other code can test by
 * index whether one exists.
 */
#include "game/markers.h"

#include "game/object_ids.h"
#include "runtime/object.h"

void markers_register() {
    rt::object_register<ModeMarker>(
        {.index = obj_ModeMarker, .name = "ModeMarker", .visible = false, .persistent = true});
    rt::object_register<VersusMode>({.index = obj_VersusMode,
                                     .name = "VersusMode",
                                     .parent = obj_ModeMarker,
                                     .visible = false,
                                     .persistent = true});
    rt::object_register<CoopMode>({.index = obj_CoopMode,
                                   .name = "CoopMode",
                                   .parent = obj_ModeMarker,
                                   .visible = false,
                                   .persistent = true});
    // Not persistent, so it goes when its room ends, and without a parent it does not count as a
    // `ModeMarker`.
    rt::object_register<KatanaMode>(
        {.index = obj_KatanaMode, .name = "KatanaMode", .visible = false});
}

/*
 * Tells the runtime about the hidden helper objects and the wall tiles of the level rooms, binding
 * each class to an object index and a name. The tiles go through one template that fixes their
 * parent and solidity, so they differ only in class, index, name and sprite.
 */
#include "levels/room_objects.h"

#include "game/object_ids.h"
#include "game/sprite_ids.h"
#include "runtime/object.h"

namespace {

// The parent is given as an object index besides the C++ base class, so T should derive from
// `SolidWall` to keep the two hierarchies in agreement.
template <class T>
void wall(int index, const char* name, int sprite) {
    rt::object_register<T>({.index = index,
                            .name = name,
                            .parent = obj_SolidWall,
                            .solid = true,
                            .sprite = sprite});
}

}  // namespace

void room_objects_register() {
    // `RunRecord` asks only whether a marker exists, not where it is.
    rt::object_register<ScrollMarker>(
        {.index = obj_ScrollMarker, .name = "ScrollMarker", .visible = false});
    rt::object_register<CrateBlocker>({.index = obj_CrateBlocker,
                                       .name = "CrateBlocker",
                                       .visible = false,
                                       .sprite = spr_zone});
    rt::object_register<EnemyKillZone>({.index = obj_EnemyKillZone,
                                        .name = "EnemyKillZone",
                                        .visible = false,
                                        .sprite = spr_zone});
    // Each kind its own class: registering a class sets the object its instances are made as.
    wall<YardWall>(obj_YardWall, "YardWall", spr_yardwall);
    wall<SiloWall>(obj_SiloWall, "SiloWall", spr_silowall);
    wall<TempleWall>(obj_TempleWall, "TempleWall", spr_templewall);
    wall<PitWall>(obj_PitWall, "PitWall", spr_pitwall);
}

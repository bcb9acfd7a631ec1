/*
 * Registers both block types as solid objects; the wall's sprite is looked up by name at
 * registration, the plank's is a fixed index.
 */
#include "game/walls.h"

#include "game/object_ids.h"
#include "game/sprite_ids.h"
#include "runtime/object.h"
#include "runtime/sprite.h"

void walls_register() {
    const int wall = rt::sprite_find("sprWall");
    rt::object_register<SolidWall>(
        {.index = obj_SolidWall, .name = "SolidWall", .solid = true, .sprite = wall});
    rt::object_register<OneWayPlatform>(
        {.index = obj_OneWayPlatform, .name = "OneWayPlatform", .solid = true, .sprite = spr_oneway});
}

#include "game/walls.h"

#include "game/object_ids.h"
#include "runtime/object.h"
#include "runtime/sprite.h"

void walls_register() {
    const int wall = rt::sprite_find("sprWall");
    rt::object_register<SolidWall>(
        {.index = obj_SolidWall, .name = "SolidWall", .solid = true, .sprite = wall});
    rt::object_register<PlayerBarrier>({.index = obj_PlayerBarrier,
                                        .name = "PlayerBarrier",
                                        .solid = true,
                                        .visible = false,
                                        .sprite = wall});
}

// The blocks players stand on and bump into. The level rooms place them; they are defined here,
// below the levels, since players and projectiles need them.
//   `SolidWall`: the wall and floor blocks, solid: place_free, the contact moves and the
//   bounces treat them as obstacles.
//   `OneWayPlatform`: a plank of the slower modes, solid, that only `Player`s have a collision
//   event with: players stand on it, while enemies take only `SolidWall` for ground and fall
//   through. The level director removes every one when a level room starts in the normal,
//   SFMT or ambush mode; a room without a director keeps them.
#pragma once

#include "runtime/instance.h"

class SolidWall : public rt::Instance {};
class OneWayPlatform : public rt::Instance {};

void walls_register();

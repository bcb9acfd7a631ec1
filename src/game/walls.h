// The blocks players stand on and bump into. The levels module owns them (it places them in
// its rooms); they stand here until it takes them over, since players and projectiles need
// them from below it.
//   `SolidWall`: the wall and floor blocks, solid: place_free, the contact moves and the
//   bounces treat them as obstacles.
//   `PlayerBarrier`: a solid block that only `Player`s have a collision event with.
#pragma once

#include "runtime/instance.h"

class SolidWall : public rt::Instance {};
class PlayerBarrier : public rt::Instance {};

void walls_register();

// What every projectile that can hurt a player shares: `master`, the id of the `Player`
// credited with it, and the two rules by which it may hurt a `Player`:
//   versus rule: the player is not its master, and a `VersusMode` exists;
//   co-op-safe rule: the player is not its master, and no `CoopMode` exists.
// Bullets, pellets, flames and slashes follow the first; rockets, grenades, mines, weapon
// explosions and lasers the second; discs have a rule of their own (discs.h).
#pragma once

#include "runtime/instance.h"

class Player;

class Projectile : public rt::Instance {
  public:
    double master = rt::noone;
};

bool versus_rule(const Player& touched, double master);
bool coop_safe_rule(const Player& touched, double master);

// `bulhit`, the limit on the pellet-hit and explosion sounds: pellets sound while it is at
// most 0, explosions while it is 0; either sets it to 10.
bool bulhit_pellet_ready();
bool bulhit_explosion_ready();

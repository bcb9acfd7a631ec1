// Firing: one press or hold of a player's Shoot control turned into its weapon's effect.
//
// Every weapon acts on exactly one of the two calls a step makes (Shoot held: scrFire(1);
// Shoot pressed this frame: scrFire(0); both in the frame of a press, held first): press
// weapons on the press, held weapons while held. Then the cooldown gate, the projectiles (with
// the random spreads in a fixed order), the knock-back, and the weapon's share of the view
// shake.
#pragma once

#include <optional>

#include "game/player.h"
#include "game/projectile.h"
#include "runtime/real.h"
#include "runtime/world.h"

// Creates one projectile of class T at the rounded point (its Create runs inside), gives it
// hspeed = speed x the shooter's facing when a speed is given, and the shooter as its master.
template <class T>
T* scrCreateBullet(Player& self, double x, double y, std::optional<double> speed = std::nullopt) {
    T* b = rt::create<T>(rt::round(x), rt::round(y));
    if (!b) return nullptr;
    if (speed) b->hspeed = *speed * self.right;
    b->master = self.id();
    return b;
}

// The cooldown gate: true (and a cooldown of `steps` steps starts) when the shooter may shoot.
bool scrFireCD(Player& self, double steps);
// Pushes the shooter px pixels against its facing, when that spot is free.
void scrFireKB(Player& self, double px);
void scrFire(Player& self, double held);

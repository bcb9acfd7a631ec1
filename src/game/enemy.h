// What players and projectiles know of the enemies: the parent object `enemy`, whose
// children (`Zombie`, `Flyer`, `Fattie`) the levels module makes, and the boss's shot. Both
// stand here, below the players that need them; the levels module builds on them.
#pragma once

#include "runtime/instance.h"

class enemy : public rt::Instance {
  public:
    double my_health = 4;     // at 0.5 or less the enemy is dying
    double mycol = 16777215;  // its blend colour: 255 (red) while a hit flash lasts
    double right = 1;         // walking direction, -1 or 1
    double angry = 0;         // came back through the fire pit
    double death = 0;         // dying: destroyed in its next Step

    // The flash runs out.
    void on_alarm(int k) override;
};

// The boss's projectile: a `Player` touching it dies.
class Boss1Attack : public rt::Instance {};

// The hit flash: the enemy shows red and stays red for `steps` steps.
void enemy_flash(enemy& e, double steps = 4);
// A hit: the enemy loses `damage`, then flashes.
void enemy_hit(enemy& e, double damage, double steps = 4);
// True while the enemy shows a hit flash (a blade or a disc leaves it alone then).
bool enemy_flashing(const enemy& e);

void enemy_register();

// The laser rifle's shot: a charge that sits 10 pixels in front of its master's gun for 40
// steps, following it as it moves and turns (or, when the master died, the rifle it dropped),
// then a beam a hundred times as long that thins out over 10 steps. Charge and beam take 5
// from everything they cover in every step, players too unless the match is co-operative.
// While it lives it draws the master's rifle; if the master has changed weapon when it ends,
// the rifle drops as debris.
#pragma once

#include "game/projectile.h"

class enemy;
class Player;

class Laser : public Projectile {
  public:
    double charge = 0;  // steps of charge left

    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void on_destroy() override;  // the dropped rifle: two draws besides the corpse's own
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

void laser_register();

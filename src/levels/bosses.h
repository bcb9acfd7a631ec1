// The bosses.
//   `Boss1`: the boss of the boss room and its controller. It stands still, releases a random
//   enemy at its own position every 70 steps, kills a `Player` that touches it, sends touching
//   enemies walking right, and runs the challenge win check (the room's crate becomes the goal
//   crate while a `Player` exists). It cannot be killed.
//   `Boss1OLD`: an older walking boss of the enemy kind with 1000 health, shooting
//   `Boss1Attack`s at the first player; no room places it.
//   `Boss1Attack` (declared in the game, whose `Player` dies touching it) ends on walls.
#pragma once

#include "game/enemy.h"
#include "runtime/instance.h"

class Player;
class SolidWall;

class Boss1 : public rt::Instance {
  public:
    void on_create() override;
    void on_alarm(int k) override;
    void on_step() override;
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

class Boss1OLD : public enemy {
  public:
    void on_create() override;
    void on_step() override;
    void on_alarm(int k) override;
    void on_outside_room() override;
    void on_draw() override;
    void on_destroy() override;
    void collide_wall(SolidWall& other);
};

void bosses_register();

// The direct-fire projectiles: the `Bullet` of the pistols, machine gun and minigun, the
// revolver's `BigBullet`, the shotgun's pellets (`ShotBullet`) and the `Flame` of the
// flamethrower. Bullets and pellets hurt players only in versus; so do flames, whose master is
// no one (-4) until the firing code sets it, so a napalm flame burns its thrower too.
#pragma once

#include "game/projectile.h"

class SolidWall;
class enemy;
class Player;

class Bullet : public Projectile {
  public:
    void on_create() override;
    void collide_wall(SolidWall& other);
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

class BigBullet : public Projectile {
  public:
    void on_create() override;
    void on_destroy() override;
    void collide_wall(SolidWall& other);
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

class ShotBullet : public Projectile {
  public:
    void on_create() override;
    void on_step() override;
    void collide_wall(SolidWall& other);
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

class Flame : public Projectile {
  public:
    void on_create() override;  // three draws
    void on_step() override;    // one draw
    void on_outside_room() override;
    void on_animation_end() override;
    void on_destroy() override;  // a smoke puff: its own draw and one more
    void on_draw() override;     // additive
    void collide_wall(SolidWall& other);
    void collide_player(Player& other);
    void collide_enemy(enemy& other);

  private:
    // Sticks to what it burns (two draws) and grows.
    void stick_to(rt::Instance& target);
};

void projectiles_register();

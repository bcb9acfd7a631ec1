// The projectiles that explode or burn: the bazooka's `Rocket`, the grenade `Nade`, the `Mine`,
// the napalm grenade `NapNade`, the explosion `Explo` that rockets, grenades and mines leave,
// and the breakable wall `ExploWall`. Rockets, grenades, mines and their explosions hurt every
// player but their master unless the match is co-operative; an explosion that no weapon made
// (a breakable wall's, a respawn's) never hurts a player.
#pragma once

#include "game/projectile.h"
#include "game/walls.h"

class enemy;
class Player;
class BigBullet;

class Explo : public Projectile {
  public:
    double fromrocket = 0;  // 1 when a rocket, grenade or mine made it

    void on_create() override;
    void on_step() override;
    void on_animation_end() override;  // five smoke puffs: three draws each
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

// A breakable wall: a solid wall block that the second step in an explosion, or a big bullet,
// destroys; it leaves an explosion of its own, so rows of them go off one after another.
class ExploWall : public SolidWall {
  public:
    double death = 0;

    void on_create() override;
    void on_destroy() override;
    void collide_explo(Explo& other);
    void collide_bigbullet(BigBullet& other);
};

class Rocket : public Projectile {
  public:
    void on_create() override;
    void on_step() override;  // speeds up and leaves smoke: two draws besides the puff's own
    void on_destroy() override;
    void collide_wall(SolidWall& other);
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

class Nade : public Projectile {
  public:
    void on_create() override;
    void on_step() override;
    void on_alarm(int k) override;
    void on_outside_room() override;
    void on_destroy() override;
    void collide_wall(SolidWall& other);
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

// Armed (and blinking) 40 steps after it is laid; its `image_speed` tells which.
class Mine : public Projectile {
  public:
    void on_create() override;
    void on_step() override;
    void on_alarm(int k) override;
    void on_outside_room() override;
    void on_destroy() override;
    void collide_wall(SolidWall& other);
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
};

// No weapon fires it; it bursts into thirty flames that belong to no one.
class NapNade : public Projectile {
  public:
    double dead = 0;  // it has touched a wall: its short fuse burns

    void on_create() override;
    void on_step() override;
    void on_alarm(int k) override;
    void on_outside_room() override;
    void on_destroy() override;
    void collide_wall(SolidWall& other);
    void collide_enemy(enemy& other);
};

// The end of a rocket, grenade or mine: an explosion just below it, credited to its master.
void weapon_explosion(const Projectile& maker);

void explosives_register();

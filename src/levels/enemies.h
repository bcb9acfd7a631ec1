// The enemies: kinds of the game's `enemy` (projectiles and players collide with that parent).
//   `Zombie`: walks, turns at walls, falls off ledges; one that falls out through the fire
//   pit at the bottom comes back in at the top angry: faster, with its angry look, counted
//   apart in the statistics.
//   `Fattie`: a heavy walker with five times the health, whose landings shake the view.
//   `Flyer`: drifts down and steers towards the players, bouncing off walls.
//   `ZombieRow`: not an enemy but a spawner of three or four `Zombie`s walking one way.
// In ambush mode each enemy moves itself to a random free spot away from the players.
#pragma once

#include <optional>

#include "game/enemy.h"
#include "runtime/instance.h"

class SolidWall;
class EnemyKillZone;

// What tells the enemy kinds apart.
struct EnemyKind {
    // Its looks. A `Flyer` has only its angry one: its Step sets no sprite.
    int walk = -1, fall = -1, angry_walk = -1, angry_fall = -1;
    double image_speed = 0.25;
    double health = 4;
    double air_gravity = 0.2;  // a walker's gravity off the ground
    bool heavy = false;        // its landings shake the view
    bool tells_tutor = false;  // tells the tutorial when it comes back angry
    std::optional<double> angry_image_speed = std::nullopt;  // a new image speed when angry
    int kill = 1;  // its entry of `UberCont.kill`; +3 when angry
    int death_sound = -1;
};

// The behaviour all kinds share: the set-up, the fall through the pit, the death.
class EnemyBase : public enemy {
  public:
    void on_outside_room() override;
    void on_destroy() override;
    void on_draw() override;
    void collide_killzone(EnemyKillZone& other);

    virtual const EnemyKind& kind() const = 0;

  protected:
    void setup();  // after `right` (and a Flyer's direction): the fields, then the ambush
    void dying();  // the death flag's two steps
};

// `Zombie` and `Fattie`.
class Walker : public EnemyBase {
  public:
    void on_create() override;
    void on_step() override;
    void collide_wall(SolidWall& other);
};

class Zombie : public Walker {
  public:
    const EnemyKind& kind() const override;
};

class Fattie : public Walker {
  public:
    const EnemyKind& kind() const override;
};

class Flyer : public EnemyBase {
  public:
    void on_create() override;
    void on_step() override;
    void collide_wall(SolidWall& other);
    const EnemyKind& kind() const override;
};

class ZombieRow : public rt::Instance {
  public:
    double right = 1;
    double ammo = 3;
    void on_create() override;
    void on_alarm(int k) override;
};

// The ambush placement of a new enemy: a random free spot more than 50 pixels from every
// `Player`, then five smoke puffs there.
void enemy_ambush(rt::Instance& self);

void enemies_register();

// The blades: the disc gun's `Disc`, a saw that slides along floors and ceilings, bounces off
// one wall, ends at the second and kills any player it touches unless it is safe; the `Slash`
// of the katana and the chainsaw, a short swing that cuts enemies, turns them the way it was
// swung and sends discs back; and the `SlashStripe`, the slice mark both leave.
#pragma once

#include "game/projectile.h"

class SolidWall;
class enemy;
class Player;
class Explo;
class ZCorpse;

class Disc : public Projectile {
  public:
    double my_health = 1;  // walls it may still bounce off
    double safe = 0;       // harmless to players: fired within 50 steps of a crate

    void on_create() override;
    void on_step() override;
    void collide_wall(SolidWall& other);
    // Its own rule: without `CoopMode` it kills every player it touches, its thrower too;
    // with it, only its thrower. It flies on.
    void collide_player(Player& other);
    void collide_enemy(enemy& other);
    void collide_explo(Explo& other);

  private:
    // The slice mark of a kill, nearly level and either way round (two draws besides the
    // mark's own).
    void kill_stripe();
};

class Slash : public Projectile {
  public:
    double damage = 10;  // to an enemy, per hit
    double delay = 5;    // the hit flash it leaves on the enemy

    void on_create() override;
    void on_step() override;
    void collide_enemy(enemy& other);
    void collide_disc(Disc& other);
};

class SlashStripe : public rt::Instance {
  public:
    void on_create() override;  // one draw
    void on_step() override;
    void collide_corpse(ZCorpse& other);
    void collide_enemy(enemy& other);
};

void discs_register();

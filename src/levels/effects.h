// The scenery of a run that moves but does not play, beyond what the game itself leaves
// (smoke, dust, shells and corpses are declared in the game's effects.h):
//   `ZCorpseHalf`: one half of a corpse cut by a katana stripe (`scrHalf`).
//   `Gib`: a bit of debris that bounces on walls; only rooms place it.
//   `LightBeam`: a light beam drawn additively.
//   `Flames`, `NewFlames`: flickering flame decorations (the second also flips).
//   `WallB`: a wall block that shows its second look once the run has 50 crates.
// Their random draws come from the shared generator: they run alike on every machine.
#pragma once

#include "game/walls.h"
#include "runtime/instance.h"

class Explo;
class SolidWall;
class SlashStripe;
class ZCorpse;

class ZCorpseHalf : public rt::Instance {
  public:
    double angleadd = 0;
    void on_create() override;  // one draw
    void on_step() override;
    void on_outside_room() override;
    void on_destroy() override;
    void on_room_end() override;
    void collide_explo(Explo& other);
};

class Gib : public rt::Instance {
  public:
    double angleadd = 0;
    void on_create() override;
    void on_step() override;
    void on_outside_room() override;
    void collide_wall(SolidWall& other);
    void collide_explo(Explo& other);
};

class LightBeam : public rt::Instance {
  public:
    void on_draw() override;
};

class Flames : public rt::Instance {
  public:
    void on_create() override;
    void on_step() override;
};

class NewFlames : public rt::Instance {
  public:
    void on_create() override;
    void on_step() override;
};

// A wall block: a kind of `SolidWall`, so it blocks like the others.
class WallB : public SolidWall {
  public:
    void on_create() override;
    void on_step() override;
};

// Cuts `corpse` in two along `stripe`: two `ZCorpseHalf`s in its place, each with a picture of
// its side of the cut, moving apart along the corpse's angle; the corpse is destroyed.
void scrHalf(rt::Instance& corpse, const rt::Instance& stripe);

void level_effects_register();

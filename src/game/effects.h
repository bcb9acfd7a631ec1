// The scenery of a run that players and weapons leave behind: smoke puffs, jump dust, shotgun
// shells, and the tumbling corpses of dead players and thrown guns. They hurt nothing, but
// their Create events draw from the shared generator, so they are part of the game that runs
// alike on every machine. The levels module owns them and takes them over from here.
#pragma once

#include "runtime/instance.h"

// A smoke puff: it drifts, spins and shrinks away. Its creator gives it its motion.
class Smoke : public rt::Instance {
  public:
    double angleadd = 0;
    void on_create() override;  // one draw
    void on_step() override;
};

// The dust of a jump; its creator gives it the jumper's facing.
class Dust : public rt::Instance {
  public:
    void on_create() override;
    void on_animation_end() override;
};

// An ejected shotgun shell, thrown away from the way the first `Player` faces.
class Shell : public rt::Instance {
  public:
    double angleadd = 0;
    void on_create() override;  // four draws
    void on_step() override;
    void on_outside_room() override;
};

class Explo;
class Flame;

// A tumbling corpse or a thrown gun; its creator sets its sprite, frame, facing and throw.
class ZCorpse : public rt::Instance {
  public:
    double angleadd = 0;
    double smoke = 0;           // burning
    void on_create() override;  // one draw
    void on_step() override;
    void on_outside_room() override;
    void collide_explo(Explo& other);
    void collide_flame(Flame& other);
};

// A laser rifle a dead player dropped: a charging laser whose master is gone follows it, so it
// stays while a `Laser` exists even out of the room.
class ZCorpseLaser : public ZCorpse {
  public:
    void on_outside_room() override;
};

// `Smoke` at (x, y) given motion_add(dir, spd): the puff's own draw first, then the caller's.
Smoke* smoke_at(double x, double y);

void effects_register();

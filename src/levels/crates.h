// The crate and the weapon swap.
//   `Crate`: drops to a random free place away from the players; the `Player` that touches it
//   scores a crate for the run and for itself, counts towards weapon swaps, and the next crate
//   is made at once.
//   `WinCrate`: the goal crate of challenge and tutorial rooms (a `Crate` turned into one);
//   picking it up wins the room.
//   `WepText`: the floating text over a player: the new weapon's name or the countdown.
//   `CrateLocker`: holds every crate at its own position for the first 10 steps of a room.
#pragma once

#include <string>

#include "runtime/instance.h"

class SolidWall;
class Player;

// What both crates do: fall onto the walls.
class CrateBody : public rt::Instance {
  public:
    void fall();  // gravity while the way down is free
    void collide_wall(SolidWall& other);
};

class Crate : public CrateBody {
  public:
    void on_create() override;  // placement
    void on_step() override;
    void on_alarm(int k) override;
    void collide_player(Player& picker);

    void place();
};

class WinCrate : public CrateBody {
  public:
    void on_step() override;
    void collide_player(Player& picker);
};

class WepText : public rt::Instance {
  public:
    std::string mytext;
    void on_draw() override;
    void on_outside_room() override;
};

class CrateLocker : public rt::Instance {
  public:
    void on_create() override;
    void on_step() override;
    void on_alarm(int k) override;
};

// A floating text at (x, y).
WepText* weptext_at(double x, double y, const std::string& text);
// Five smoke puffs at (x, y), each pushed off in a random direction.
void smoke_burst(double x, double y);
// The weapon swap of one player, inside a pick-up.
void crate_swap(Player& target);

void crates_register();

// The end of a won challenge, as the level objects see it.
//   `scrCrateWin`: the win check of the challenge rooms and the boss room: once the first
//   `Player` is one crate short of the goal, every `Crate` becomes the goal crate `WinCrate`.
//   `challengewin`: the carrier the goal crate leaves for each `Player`, holding the number of
//   the challenge won. It outlives its room and waits for a challenge select screen; there it
//   selects the next challenge and unlocks it, then goes.
//   `ChallengeSelect`: what the carrier knows of the select screen, its selection and its
//   number of entries. The progress module makes the screen itself, deriving from this class
//   and registering it under the same object.
#pragma once

#include "runtime/instance.h"

class ChallengeSelect : public rt::Instance {
  public:
    double level = 1;          // the selected challenge
    double challengemax = 12;  // entries of the challenge table (not the unlock limit)
};

class challengewin : public rt::Instance {
  public:
    double level = 0;  // the challenge won
    void on_step() override;
};

// Every `Crate` becomes a `WinCrate` where it stands, keeping its motion and without Create or
// Destroy events, once the first `Player` has picked up more than goal - 2 crates (so the next
// one reaches the goal). Nothing happens without a `Player`.
void scrCrateWin(double goal);

void challenge_win_register();

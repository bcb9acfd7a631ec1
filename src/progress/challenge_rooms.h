// The controllers of the challenge rooms, `Chall01` to `Chall11` (objects 8 to 18), one placed
// in the room of each of challenges 1 to 11 (challenge 12, the boss room, has none). A
// controller:
//   - sends the challenge's enemies in at the top centre of the room on its timer (alarm 0),
//     for as long as the room lasts;
//   - runs the win check each step (the crates become the goal crate once the first Player is
//     one short of the goal) and then the challenge's weapon rule (7: no weapon and no weapon
//     texts, 9: the katana, 11: the revolver);
//   - draws the run's crates while play goes on; once no Player is left, records the run's
//     crates as the challenge's best when higher (once per visit) and types "GAME OVER" with
//     the crates in the middle of the room.
// It never changes the room: the player leaves with the Back control.
#pragma once

#include "runtime/instance.h"

class ChallengeController : public rt::Instance {
  public:
    double submit = 0;    // 1 once the loss has been recorded
    double gameover = 0;  // letters of the game-over text shown

    // The challenge this controller runs, 1 to 11, from its object.
    int number() const;

    void on_create() override;
    void on_alarm(int k) override;
    void on_step() override;
    void on_draw() override;

  private:
    void record_loss();
};

// The controller of challenge N: its own object, so rooms and rules can tell them apart.
template <int N>
class Chall : public ChallengeController {};

// The crate goal of challenge n (1 to 11).
double challenge_goal(int n);

void challenge_rooms_register();

// The challenge select screen `ChallengeSelect`, alone in its room: a row of the twelve
// challenges' icons 80 pixels apart with the selected one in the middle (locked ones show the
// lock frame), its name above and its goal, or "LOCKED", below. The arrow keys step the
// selection round the row at once; Enter or X starts an unlocked challenge once the screen has
// been up 10 steps; Z takes the screen away. The keys are read straight from the keyboard, and
// the screen tells a press by the key being down now and not at its last Draw: inside a match
// the world sleeps between lock-step frames, and a press made in a step it slept through would
// otherwise be lost. A key already held when the screen appears counts only once let go and
// pressed again.
#pragma once

#include <array>
#include <string>

#include "levels/challenge_win.h"
#include "progress/challenge_table.h"

class ChallengeSelectScreen : public ChallengeSelect {
  public:
    double cando = 0;  // 1 once the start keys are taken
    std::array<std::string, challenge_count + 1> name;
    std::array<std::string, challenge_count + 1> text;

    void on_create() override;
    void on_alarm(int k) override;
    void on_draw() override;

    // Fills `name` and `text` from the challenge table and sets `challengemax` to its size.
    void scrChallenge();

  private:
    void start();
    bool pressed(int key);

    std::array<bool, 256> down_before_{};  // each key's state at the last Draw
};

void challenge_select_register();

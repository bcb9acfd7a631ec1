// The message boxes shown when a run ends: a queue of boxes across the middle of the room, one
// shown at a time, its main text typed letter by letter; the Restart control closes the shown
// box once it has been up long enough, and closing the last one plays the level again or
// returns to the main menu.
//   `gameend`: the parent, with all the queue's behaviour (Create and Step).
//   `GameOver`: the game-over box with the run's score, a hint and a sliding score line.
//   `UNLOCKtext`: the announcement of one unlock, a title and a subtext.
// The tutorial's `TutWin` is a further kind, made by the tutorial module.
#pragma once

#include <string>

#include "runtime/instance.h"

class gameend : public rt::Instance {
  public:
    double gameover = 0;  // letters typed: the Steps in which the box was shown
    std::string mytext = "000000000";
    // The second line; on the last box it decides where the game goes. Empty from the start,
    // so a box closed before anything set it reads "" (not a stale or missing value).
    std::string subtext;
    double unimportant = 0;    // 1: may close after 10 shown Steps
    double textx = 0;          // GameOver: offset of the sliding score line
    double texttime = 0;       // GameOver: Draws since the score line changed
    double mode = 1;           // GameOver: 0 crates, 1 best shown by the score line
    std::string gameovertext;  // GameOver: the sliding score line
    std::string subtext2;      // GameOver: the unlock hint

    void on_create() override;
    void on_step() override;
    void on_draw() override {}

    // True once the box may be closed by the Restart control.
    bool closable() const;

  protected:
    // The translucent black band across the middle of the room and the strip below it, and a
    // second strip under that one when `third_band` is set.
    static void draw_bands(bool third_band);
};

class GameOver : public gameend {
  public:
    void on_draw() override;
};

class UNLOCKtext : public gameend {
  public:
    void on_draw() override;
};

// The hint of the game-over box about the next unlock ("" when none applies), from the game
// record's level, mode and unlocks.
std::string gameover_unlock_hint();

void boxes_register();

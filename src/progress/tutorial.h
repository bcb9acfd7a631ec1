// The tutorial room (room 5). It teaches the controls step by step, following the run's crates:
//   `TutSpawner` (the director): one hint line at a time, the first crate, the enemies by its
//   own rules, the goal at 10 crates, the restart after a death, and the checkpoint: an
//   attempt that reached 3 crates leaves a `playtut` marker, and the next attempt starts at 3.
//   It also draws the crate count and the drop shadows of the figures.
//   `TutDoor`: the exit; opens and blinks once the goal is reached, and touching it then
//   completes the tutorial.
//   `TutWin`: the completion box, a kind of the game's message box; closing it in this room
//   leads to the main menu.
//   `playtut`: the checkpoint marker; lives across the restart, removed by the main menu room.
//   `GotoLevelselect`: counts steps spent in the main menu room; nothing reads it.
#pragma once

#include <string>

#include "levels/boxes.h"
#include "levels/tut_spawner.h"
#include "runtime/instance.h"

class Player;

class TutorialDirector : public TutSpawner {
  public:
    double submit = 0;    // 1 once the restart after a death was asked for
    double gameover = 0;  // Draws since no player is left
    double completed = 0;  // 1 once the completion box has been shown

    void on_create() override;
    void on_alarm(int k) override;
    void on_step() override;
    void on_draw() override;

  private:
    void release_enemy();
    void draw_shadows();
};

class TutDoor : public rt::Instance {
  public:
    double blink = 0;
    void on_create() override;
    void on_step() override;
    void collide_player(Player& other);
};

class TutWin : public gameend {
  public:
    void on_draw() override;
};

class playtut : public rt::Instance {
  public:
    void on_room_start() override;
    void on_room_end() override;
};

class GotoLevelselect : public rt::Instance {
  public:
    double charge = 0;
    void on_create() override;
    void on_step() override;
};

// The hint for the run's state (`tutorial_steps`): the first row that holds.
std::string tutorial_hint(double goal_reached, double crates, double angry, double enemymax,
                          int enemies);

void tutorial_register();

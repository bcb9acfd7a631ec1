// The level director and its neighbours.
//   `Spawner`: one per level room. Releases enemies in timed waves by the mode, draws the
//   crate counter, and when no `Player` is left runs the game-over sequence once: cancels the
//   pending respawns, runs the unlock check, opens the game-over box and stores a new best.
//   At room end it sends the optional score reports.
//   `Timer`: a room's countdown in seconds; at 0 every `Player` is removed, ending the run.
//   `Spawner_OLD`: an older director with one wave table and no game-over sequence.
#pragma once

#include <vector>

#include "runtime/instance.h"

class Spawner : public rt::Instance {
  public:
    double submit = 0;    // the game-over sequence has run
    int dir = rt::noone;  // the game-over box it opened

    void on_create() override;
    void on_alarm(int k) override;
    void on_draw() override;
    void on_room_end() override;

  private:
    void wave();
    void draw_counter(double crates, double mode, double level);
    void game_over(double crates, double mode, double level);
};

class Timer : public rt::Instance {
  public:
    double time = 0;  // whole seconds left; the room's creation code gives the first value

    void on_create() override;
    void on_alarm(int k) override;
    void on_draw() override;
};

class Spawner_OLD : public rt::Instance {
  public:
    void on_create() override;
    void on_alarm(int k) override;
    void on_draw() override;
};

// The wave table of a mode: the steps to the next wave and the kinds a wave chooses from, in
// the order of choose's arguments; no kinds for a mode without a table.
struct WaveRow {
    double interval = 0;
    std::vector<double> kinds;
};
WaveRow wave_row(double difficulty);

void director_register();

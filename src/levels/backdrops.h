// The parallax backdrops of the three level rooms. They move the room's background layers
// against the mean position of the players shown on this machine, so each machine's backdrop
// follows its own players. Drawing state only: nothing of the game reads it, and they draw no
// random numbers.
//   `yardparralax`: the yard's far layers slide, and its clouds drift.
//   `templeparralax`: one layer slides; another (the moon) rises as the run's crates grow.
//   `rocketparallax`: faint black silhouettes of the players on the silo wall.
#pragma once

#include <optional>

#include "runtime/instance.h"

// The mean x (y) of the `Player`s of the slots viewed on this machine, else of every active
// slot; none when no player counts.
std::optional<double> scrParallaxX();
std::optional<double> scrParallaxY();

class yardparralax : public rt::Instance {
  public:
    void on_step() override;
    void on_draw() override {}
};

class templeparralax : public rt::Instance {
  public:
    void on_step() override;
    void on_draw() override {}
};

class rocketparallax : public rt::Instance {
  public:
    void on_draw() override;
};

void backdrops_register();

// The timed screens that lead a new player into the main menu room:
//   `Ostrawen`: the studio splash. Its logo flashes twice, then catches fire (`OstraFlame`
//   particles and a fire sound every step) under the studio's name, and 207 steps after it
//   was made the game goes to the main menu room.
//   `Disclaimer`: the notice; its picture is the room's background. After 150 steps the game
//   goes on to the next room in room order.
//   `MenuFix`: a relay that sends the game to the main menu room two steps after it is made
//   and, being persistent, removes itself in its first step there.
// None of them reads input; the controller's Back leaves their rooms for the main menu.
#pragma once

#include "runtime/instance.h"

class Ostrawen : public rt::Instance {
  public:
    double burn = 2;  // flashes still to come; 0 = burning

    void on_create() override;
    void on_alarm(int k) override;
    void on_step() override;
    void on_draw() override;
};

class OstraFlame : public rt::Instance {
  public:
    void on_create() override;  // four draws of the shared generator
    void on_step() override;
    void on_animation_end() override;
    void on_draw() override;
};

class Disclaimer : public rt::Instance {
  public:
    void on_create() override;
    void on_alarm(int k) override;
};

class MenuFix : public rt::Instance {
  public:
    void on_create() override;
    void on_alarm(int k) override;
};

void splash_register();

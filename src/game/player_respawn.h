// `respawn`: what a dying `Player` leaves when respawning is on. After the match's delay it
// sets off a harmless explosion at the dead player's spawn point, and four steps later brings
// the player back there with its slot, its character and its match counters.
#pragma once

#include "runtime/instance.h"

class respawn : public rt::Instance {
  public:
    double dp_index = 0;
    double skin = 1;
    double mycrates = 0;
    double mykills = 0;
    double mydeaths = 0;
    double myobject = 0;  // the object the dead figure was

    void on_alarm(int k) override;
    void on_draw() override {}
};

void respawn_register();

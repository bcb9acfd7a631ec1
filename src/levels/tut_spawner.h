// What a level run knows of the tutorial's director `TutSpawner`: its existence marks the
// tutorial room, the crates read and write two of its fields, and `Zombie` tells it when an
// enemy has come back angry. The tutorial module makes the director itself, deriving from this
// class and registering it under the same object; until then this plain one stands in.
#pragma once

#include "runtime/instance.h"

class TutSpawner : public rt::Instance {
  public:
    double angry = 0;     // 1 once an enemy came back angry, 2 once an angry one fell again
    double enemymax = 0;  // enemies the tutorial may still release
};

void tut_spawner_register();

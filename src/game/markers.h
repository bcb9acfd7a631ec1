// The mode markers: the existence of one tells the game how a match with several players is
// played. `CoopMode` (players help each other) and `VersusMode` (players may hurt each other)
// are children of `ModeMarker`, which stands for any other mode; all three persist across
// rooms. `KatanaMode` is placed by the level rooms that are played with blades only. None has
// variables or events.
#pragma once

#include "runtime/instance.h"

class ModeMarker : public rt::Instance {
  public:
    void on_draw() override {}
};
class CoopMode : public ModeMarker {};
class VersusMode : public ModeMarker {};

class KatanaMode : public rt::Instance {
  public:
    void on_draw() override {}
};

void markers_register();

// The screens' tests: the game world of the game tests with the game's pictures loaded, and
// a way into any room as the program's loop enters it.
#pragma once

#include "game/game_fixture.h"
#include "runtime/graphics_assets.h"

namespace screenstest {

class ScreenWorld : public gametest::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(rt::assets_load_graphics().empty());
    }
    // A started game with a profile named "Zed", in the main menu room, then in room r: the
    // step that requests the change runs, and the room's instances are made at its end.
    void enter(int r) {
        start_named("Zed");
        ASSERT_EQ(rt::room(), rm_menu);
        rt::room_goto(r);
        step();
        ASSERT_EQ(rt::room(), r);
    }
};

}  // namespace screenstest

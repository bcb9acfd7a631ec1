// What the menu tests share: the game installed with its menus and pictures, started with a
// named profile into the menu room, a helper that puts an out-of-match menu there, and button
// taps that the menus read through the library's menu player.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/menu_objects.h"
#include "game/game_fixture.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "net/link.h"
#include "net/lists.h"
#include "runtime/audio.h"
#include "runtime/devices.h"
#include "runtime/graphics_assets.h"
#include "runtime/world.h"

namespace menutest {

class MenuWorld : public gametest::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(rt::assets_load_graphics().empty());
        start_named("Ann");
    }

    // The room's out-of-match menu, as the menu room places it.
    MultiMenu* multi() {
        MultiMenu* m = rt::first<MultiMenu>();
        return m ? m : rt::create<MultiMenu>(0, 0);
    }
    // Steps with no key down until the fresh menu takes input.
    static void settle(int n = 3) { step(n); }
    // Keys held for one step (pressed in it) and let go in the next.
    static void press(std::initializer_list<int> keys) {
        for (int k : keys) rt::devices_key(k, true);
        step();
        for (int k : keys) rt::devices_key(k, false);
        step();
    }
    // In a match a lock-step frame needs the keys down across two room steps.
    static void press_in_match(std::initializer_list<int> keys) {
        for (int k : keys) rt::devices_key(k, true);
        step(2);
        for (int k : keys) rt::devices_key(k, false);
        step(2);
    }
    // Whether a voice of the sound started since the last call; all voices are stopped.
    static bool played(int sound) {
        const bool p = rt::audio_is_playing(sound);
        return p;
    }
    static void quiet() { rt::audio_stop_all(); }
    // A player of another machine in a slot, with its trip times.
    static void remote(int slot, const std::string& alias, double rtt, double mtt) {
        dp_player_ref p = dp_player_create();
        p->uid = 77;
        p->alias = alias;
        g_dp_player_list.at(static_cast<size_t>(slot)) = p;
        auto link = std::make_shared<dp_link>();
        link->uid = 77;
        link->rtt = rtt;
        link->mtt = mtt;
        g_dp_net_current_list = {link};
    }
};

}  // namespace menutest

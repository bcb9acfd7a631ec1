// What the game tests share: a fresh save folder, a clean world with the game installed, the
// game's room order in small test rooms, captured debug lines, and a step runner on the
// virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fresh_world.h"
#include "frontend/install.h"
#include "game/globals.h"
#include "game/install.h"
#include "game/object_ids.h"
#include "game/room_ids.h"
#include "game/uber_cont.h"
#include "lockstep/globals.h"
#include "net/match.h"
#include "runtime/audio.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/system.h"
#include "runtime/window.h"
#include "runtime/world.h"

namespace gametest {

// A level room for the placement tests: one Player at (120, 100).
constexpr int rm_test_level = 9;

class GameWorld : public FreshWorld {
  protected:
    void SetUp() override {
        FreshWorld::SetUp();
        if (HasFatalFailure()) return;
        rt::window_headless_reset();
        rt::window_headless_display(1920, 1080);
        rt::math_set_epsilon(1e-10);
        game_globals_reset();
        game_install();
        frontend_install();
        add_rooms();
    }

    void TearDown() override {
        dp_reset();
        FreshWorld::TearDown();
    }

    static void add_room(int index, const std::string& name, const std::string& code,
                         std::vector<rt::RoomPlacement> instances = {}) {
        rt::Room r;
        r.index = index;
        r.name = name;
        r.code = code;
        r.instances = std::move(instances);
        rt::room_add(r);
    }
    static void add_rooms() {
        add_room(rm_start, "romStart", "", {{"Scaler", 0, 0, ""}, {"objStart", 120, 80, ""}});
        add_room(rm_startup, "romStartup", "", {{"Ostrawen", 120, 68, ""}});
        add_room(rm_menu, "romMenu", "music_menu");
        add_room(rm_data, "romData", "music_menu", {{"DataCleaning", 0, 0, ""}});
        add_room(rm_notice, "romNotice", "", {{"Disclaimer", 0, 0, ""}});
        add_room(rm_tutorial, "romTutorial", "");
        add_room(rm_level0, "level0", "music_level0");
        add_room(rm_level1, "level1", "music_level1");
        add_room(rm_level2, "level2", "music_level2");
        add_room(rm_test_level, "rm_test_level", "", {{"Player", 120, 100, ""}});
    }

    // Program start: the first room is entered and the start-up runs.
    void start() {
        std::string error;
        ASSERT_TRUE(rt::world_start(error)) << error;
    }
    // Program start with a profile that holds a name: the first step goes to the menu.
    void start_named(const std::string& name) {
        write("profile.ini", "[profile]\r\nname=\"" + name + "\"\r\n");
        start();
        step();
    }
    // One room step as the program's loop runs it.
    static void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            rt::clock_step(rt::room_speed);
            rt::devices_latch();
            rt::world_step();
        }
    }
    // A key held down for one step and let go in the next.
    static void tap(int key) {
        rt::devices_key(key, true);
        step();
        rt::devices_key(key, false);
        step();
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(folder + "/" + name);
    }
    bool saw(std::string_view part) const {
        for (const std::string& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    static UberCont* controller() { return rt::first<UberCont>(); }
};

}  // namespace gametest

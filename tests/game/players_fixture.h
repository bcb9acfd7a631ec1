// A small level for the players' tests: the game's objects registered, the bundled sprites
// loaded (so every figure and projectile has its real mask), the lock-step library set up
// (controls, epsilon, frame rate) but no match running, and a room built from a grid of 16 px
// wall blocks. Outside a match only slot 0 reads controls; the tests hold its buttons through
// the live input state, as the library would after polling the keyboard.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "slot_buttons.h"
#include "fresh_world.h"
#include "game/backcont.h"
#include "game/characters.h"
#include "game/enemy.h"
#include "game/globals.h"
#include "game/markers.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/player_register.h"
#include "game/uber_cont.h"
#include "game/walls.h"
#include "game/weapons.h"
#include "input/globals.h"
#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "lockstep/state.h"
#include "net/match.h"
#include "runtime/audio.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/graphics_assets.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/sprite.h"
#include "runtime/world.h"

namespace playertest {

// Enemies as the levels module will derive them: kinds of `enemy` with no behaviour of their
// own, so a test sees exactly what the projectiles and players do to them.
class TestZombie : public enemy {
  public:
    void on_draw() override {}
};
class TestFlyer : public enemy {
  public:
    void on_draw() override {}
};
class TestFattie : public enemy {
  public:
    void on_draw() override {}
};

// The floor of the standard room lies at y = 160 (row 10); a figure stands on it at y = 152.
constexpr double floor_y = 152;

// 20 x 15 tiles (320 x 240): side walls, a floor at row 10, nothing below it.
inline const std::vector<std::string>& standard_grid() {
    static const std::vector<std::string> g = {
        "#..................#", "#..................#", "#..................#",
        "#..................#", "#..................#", "#..................#",
        "#..................#", "#..................#", "#..................#",
        "#..................#", "####################", "....................",
        "....................", "....................", "....................",
    };
    return g;
}

// Registers every object the players' tests use (the game record, the mode markers, the
// players' and projectiles' objects and three test enemies).
inline void register_player_objects() {
    rt::object_register<UberCont>({.index = obj_UberCont, .name = "UberCont", .persistent = true});
    markers_register();
    players_register();
    rt::object_register<TestZombie>(
        {.index = obj_Zombie, .name = "Zombie", .parent = obj_enemy, .sprite = 1});
    rt::object_register<TestFlyer>(
        {.index = obj_Flyer, .name = "Flyer", .parent = obj_enemy, .sprite = 1});
    rt::object_register<TestFattie>(
        {.index = obj_Fattie, .name = "Fattie", .parent = obj_enemy, .sprite = 1});
}

// A room made of a grid ('#' a wall block at each 16 px cell) with the given placements first.
inline rt::Room grid_room(int index, const std::string& name, const std::vector<std::string>& grid,
                          std::vector<rt::RoomPlacement> first = {}) {
    rt::Room r;
    r.index = index;
    r.name = name;
    r.width = static_cast<int>(grid.empty() ? 0 : grid[0].size()) * 16;
    r.height = static_cast<int>(grid.size()) * 16;
    r.instances = std::move(first);
    for (std::size_t row = 0; row < grid.size(); ++row) {
        for (std::size_t col = 0; col < grid[row].size(); ++col) {
            if (grid[row][col] == '#') {
                r.instances.push_back({"SolidWall", col * 16.0, row * 16.0, ""});
            }
        }
    }
    return r;
}

class PlayerWorld : public FreshWorld, protected SlotZeroButtons {
  protected:
    void SetUp() override {
        FreshWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(rt::assets_load_graphics().empty());
        dp_setup();  // the game's controls, the epsilon, 50 frames per second
        g_dp_net_is_online = false;
        game_globals_reset();
        scrInitWeapons();
        scrCharInit();
        register_player_objects();
        release_all();
        g_dp_input_async0 = dp_state_create();
        g_dp_input_async1 = dp_state_create();
        rt::random_set_seed(20240611);
    }
    void TearDown() override {
        dp_reset();
        g_dp_net_is_online = false;
        FreshWorld::TearDown();
    }

    // Enters the room of the grid with the game record first and then the placements.
    void enter(const std::vector<std::string>& grid = standard_grid(),
               std::vector<rt::RoomPlacement> extra = {}) {
        rt::Room r = grid_room(0, "rm_players_test", grid, {{"UberCont", 0, 0, ""}});
        for (rt::RoomPlacement& p : extra) r.instances.push_back(std::move(p));
        rt::room_add(r);
        std::string error;
        ASSERT_TRUE(rt::world_start(error)) << error;
    }

    static UberCont& uc() { return *rt::first<UberCont>(); }

    // A Player of the given slot standing at (x, y): facing right, the given weapon, and the
    // spawn shield already down so that damage shows.
    static Player* player(double x, double y, double slot = 0, double wep = 0) {
        Player* p = rt::create<Player>(x, y);
        p->dp_index = slot;
        p->right = 1;
        p->wep = wep;
        p->shield = 0;
        return p;
    }

    // One room step as the loop runs it, with slot 0's input polled at its start.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            poll_slot_zero();
            rt::devices_latch();
            rt::world_step();
        }
    }

    template <class T>
    static int count() {
        return static_cast<int>(rt::instances_of(rt::object_of_class<T>).size());
    }
    template <class T>
    static std::vector<T*> all() {
        std::vector<T*> out;
        for (rt::Instance* i : rt::instances_of(rt::object_of_class<T>))
            out.push_back(static_cast<T*>(i));
        return out;
    }

    static void make_marker(int obj) { rt::instance_create(0, 0, obj); }

    // A walking enemy at (x, y) with the given health.
    static TestZombie* zombie(double x, double y, double health = 100) {
        TestZombie* z = rt::create<TestZombie>(x, y);
        z->my_health = health;
        return z;
    }
};

}  // namespace playertest

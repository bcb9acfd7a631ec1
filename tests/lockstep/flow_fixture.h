// A small game world for the frame flow: a host object that forwards its events to the
// library's drivers (as the game's host object does) and a few game instances that count what
// they are given (steps, draws, alarms). The world runs on the virtual clock, so every room step
// is exactly 1000 / room_speed ms; devices are fed before a step and latched at its start.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lockstep/flow.h"
#include "lockstep/flow_globals.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/setup.h"
#include "lockstep/state.h"
#include "net/drivers.h"
#include "net/match.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace flowtest {

constexpr int obj_host = 0;
constexpr int obj_mover = 1;
constexpr int rm_first = 0;
constexpr int rm_next = 1;
constexpr int key_x = 88;  // bound to Shoot (id 4) by the game's defaults

// The game's callbacks, replaceable per test (the library holds plain function pointers).
struct Handlers {
    std::function<void()> start, frame, desync, end, input;
    std::function<void(int)> departure;
};
inline Handlers& handlers() {
    static Handlers h;
    return h;
}
inline void on_start() {
    if (handlers().start) handlers().start();
}
inline void on_frame() {
    if (handlers().frame) handlers().frame();
}
inline void on_desync() {
    if (handlers().desync) handlers().desync();
}
inline void on_end() {
    if (handlers().end) handlers().end();
}
inline void on_departure(int slot) {
    if (handlers().departure) handlers().departure(slot);
}

// The library's host: its events drive the library; the freeze spares it.
class Host : public rt::Instance {
  public:
    void on_create() override {
        dp_game_handlers h;
        h.start = on_start;
        h.step = on_frame;
        h.desync = on_desync;
        h.departure = on_departure;
        dp_setup(h);
        dp_event_create(this);
    }
    void on_begin_step() override { dp_event_begin_step(); }
    void on_room_start() override { dp_event_room_start(); }
    void on_game_end() override { dp_event_game_end(); }
    void on_draw() override {}
};

// A game instance: counts every event it is given.
class Mover : public rt::Instance {
  public:
    void on_create() override { alarm[0] = 3; }
    void on_begin_step() override { ++begin_steps; }
    void on_step() override { ++steps; }
    void on_alarm(int) override { ++alarms; }
    void on_draw() override { ++draws; }
    int begin_steps = 0, steps = 0, alarms = 0, draws = 0;
};

class FlowWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        handlers() = Handlers{};
        rt::debug_set_sink([this](std::string_view line) { lines.emplace_back(line); });
        rt::clock_use_virtual(true);
        rt::clock_reset();
        rt::devices_reset();
        rt::renderer_set_rasterize(false);
        rt::draw_enable_drawevent(true);
        rt::world_reset();
        rt::objects_clear();
        rt::rooms_clear();
        rt::object_register<Host>({.index = obj_host, .name = "obj_dp", .persistent = true});
        rt::object_register<Mover>({.index = obj_mover, .name = "Mover"});
        rt::Room first;
        first.index = rm_first;
        first.name = "rm_first";
        first.instances = {{"obj_dp", 0, 0, ""}, {"Mover", 10, 10, ""}, {"Mover", 20, 10, ""}};
        rt::room_add(first);
        rt::Room next;
        next.index = rm_next;
        next.name = "rm_next";
        rt::room_add(next);
        std::string error;
        ASSERT_TRUE(rt::world_start(error)) << error;
        // The game's start handler sets the match's room speed.
        handlers().start = [] { rt::room_speed = g_dp_framerate * g_dp_frequency; };
    }
    void TearDown() override {
        dp_reset();
        rt::world_reset();
        rt::debug_set_sink(nullptr);
        rt::clock_use_virtual(false);
        handlers() = Handlers{};
    }

    // One room step as the program's loop runs it.
    static void step() {
        rt::clock_step(rt::room_speed);
        rt::devices_latch();
        rt::world_step();
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }

    static std::vector<Mover*> movers() {
        std::vector<Mover*> out;
        for (rt::Instance* i : rt::instances_of(obj_mover)) out.push_back(static_cast<Mover*>(i));
        return out;
    }
    // Every Mover, active or not.
    std::vector<Mover*> all_movers() {
        if (every.empty()) every = movers();
        return every;
    }

    // Host offline and start, as the menus do for single play.
    static void start_offline() {
        ASSERT_TRUE(dp_host(-1));
        ASSERT_TRUE(dp_start());
    }

    bool saw(std::string_view line) const {
        for (const std::string& l : lines) {
            if (l == line) return true;
        }
        return false;
    }

    std::vector<std::string> lines;
    std::vector<Mover*> every;
};

}  // namespace flowtest

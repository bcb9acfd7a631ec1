// What the world tests share: a clean world, small sprites, an event log and a step runner.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/sprite.h"
#include "runtime/world.h"

namespace world_test {

// Sprites the tests use, at indices no asset takes.
constexpr int spr_block16 = 900;  // 16 x 16, origin 0,0, full mask
constexpr int spr_ball8 = 901;    // 8 x 8, origin 4,4, full mask
constexpr int spr_anim10 = 902;   // 4 x 4, ten frames

inline int make_sprite(int index, int w, int h, int xo, int yo, int frames) {
    rt::Sprite s;
    s.name = "test" + std::to_string(index);
    s.width = w;
    s.height = h;
    s.xorigin = xo;
    s.yorigin = yo;
    s.bbox_left = 0;
    s.bbox_top = 0;
    s.bbox_right = w - 1;
    s.bbox_bottom = h - 1;
    s.frames.assign(frames, std::vector<rt::Pixel>(static_cast<size_t>(w) * h, 0xFFFFFFFFu));
    return rt::sprite_register(index, std::move(s));
}

inline std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
}
inline void note(const std::string& s) {
    log().push_back(s);
}

// One whole step as the frame loop runs it.
inline void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
        rt::devices_latch();
        rt::world_step();
    }
}

// A room with nothing in it, entered at once (Create, Game Start and Room Start run).
inline void enter_empty_room(int width = 240, int height = 160) {
    rt::Room r;
    r.index = 0;
    r.name = "rm_test";
    r.width = width;
    r.height = height;
    rt::room_add(r);
    std::string error;
    ASSERT_TRUE(rt::world_start(error)) << error;
}

class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::world_reset();
        rt::objects_clear();
        rt::rooms_clear();
        rt::devices_reset();
        rt::draw_reset_state();
        rt::math_set_epsilon(1e-10);
        log().clear();
        make_sprite(spr_block16, 16, 16, 0, 0, 1);
        make_sprite(spr_ball8, 8, 8, 4, 4, 1);
        make_sprite(spr_anim10, 4, 4, 0, 0, 10);
    }
    void TearDown() override { rt::world_reset(); }
};

}  // namespace world_test

// The stages pass over instances that stand still, do not animate or are hidden, by what their
// slots say. A value written anywhere in the step, by the instance or by another, must count
// exactly as if every stage had read every instance.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "world_fixture.h"

namespace world_test {
namespace {

enum { obj_actor = 1, obj_ender = 2, obj_hidden = 3, obj_deep = 4 };
enum When { begin_step, step_event, end_step, draw_event };

// Runs the hook given for an event, and logs its draws under its name.
struct Actor : rt::Instance {
    std::string name;
    std::function<void(Actor&)> hooks[4];
    void run(When w) {
        if (hooks[w]) hooks[w](*this);
    }
    void on_begin_step() override { run(begin_step); }
    void on_step() override { run(step_event); }
    void on_end_step() override { run(end_step); }
    void on_draw() override {
        note("draw " + name);
        run(draw_event);
    }
    void on_draw_gui() override { note("gui " + name); }
    void on_changed_from(const rt::Instance& previous) override {
        name = static_cast<const Actor&>(previous).name;
    }
};
// Counts its Animation End events.
struct Ender : Actor {
    int ends = 0;
    void on_animation_end() override { ++ends; }
};
struct Hidden : Actor {};
struct Deep : Actor {};

class Skip : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Actor>({.index = obj_actor, .name = "Actor"});
        rt::object_register<Ender>({.index = obj_ender, .name = "Ender"});
        rt::object_register<Hidden>({.index = obj_hidden, .name = "Hidden", .visible = false});
        rt::object_register<Deep>(
            {.index = obj_deep, .name = "Deep", .depth = 30, .sprite = spr_anim10});
        enter_empty_room();
    }
    Actor* actor(const std::string& name, double depth = 0) {
        Actor* a = rt::create<Actor>(100, 100);
        a->name = name;
        a->depth = depth;
        return a;
    }
};

// Who writes: the instance itself, an older or a newer one, each in its own event.
enum Who { self, older, newer };

TEST_F(Skip, MotionSeesSpeedAndGravityWrittenAnywhereInTheStep) {
    struct Case {
        const char* what;
        Who who;
        When when;
        std::function<void(Actor&)> write;
        double x1, y1, x2, y2;  // after the first and the second step
        double start_hspeed = 0;
    };
    const Case cases[] = {
        {"gravity in its Step", self, step_event, [](Actor& a) { a.gravity = 0.5; }, 100, 100.5,
         100, 101.5},
        {"gravity by an older one", older, step_event, [](Actor& a) { a.gravity = 0.5; }, 100,
         100.5, 100, 101.5},
        {"gravity by a newer one", newer, step_event, [](Actor& a) { a.gravity = 0.5; }, 100, 100.5,
         100, 101.5},
        {"gravity set and taken back", self, step_event,
         [](Actor& a) {
             a.gravity = 0.5;
             a.gravity = 0;
         },
         100, 100, 100, 100},
        {"vspeed in Begin Step", self, begin_step, [](Actor& a) { a.vspeed = 2; }, 100, 102, 100,
         104},
        {"direction at rest, then speed", newer, step_event,
         [](Actor& a) {
             a.direction = 0;
             a.speed = 3;
         },
         103, 100, 106, 100},
        {"motion_add", older, step_event, [](Actor& a) { a.motion_add(270, 1); }, 100, 101, 100,
         102},
        {"speed in End Step, after the motion", self, end_step, [](Actor& a) { a.hspeed = 1; }, 100,
         100, 101, 100},
        {"friction by an older one", older, step_event, [](Actor& a) { a.friction = 1; }, 103, 100,
         105, 100, 4},
        {"friction in Begin Step", self, begin_step, [](Actor& a) { a.friction = 0.5; }, 103.5, 100,
         106.5, 100, 4},
        {"stopped by a newer one", newer, step_event, [](Actor& a) { a.speed = 0; }, 100, 100, 100,
         100, 4},
        {"stopped by itself in End Step", self, end_step, [](Actor& a) { a.hspeed = 0; }, 104, 100,
         104, 100, 4},
    };
    for (const Case& c : cases) {
        SetUp();
        Actor* first = actor("older");
        Actor* a = actor("a");
        Actor* last = actor("newer");
        a->hspeed = c.start_hspeed;
        Actor* writer = c.who == self ? a : c.who == older ? first : last;
        // The writer acts in the first step only, on a.
        bool done = false;
        writer->hooks[c.when] = [a, &c, &done](Actor&) {
            if (!std::exchange(done, true)) c.write(*a);
        };
        step();
        EXPECT_DOUBLE_EQ(a->x, c.x1) << c.what;
        EXPECT_DOUBLE_EQ(a->y, c.y1) << c.what;
        step();
        EXPECT_DOUBLE_EQ(a->x, c.x2) << c.what;
        EXPECT_DOUBLE_EQ(a->y, c.y2) << c.what;
        TearDown();
    }
}

// The previous position is the position as the Step events begin, however it was written.
TEST_F(Skip, ThePreviousPositionFollowsEveryWrite) {
    struct Case {
        const char* what;
        Who who;
        When when;
        std::function<void(Actor&)> write;
        double seen1, seen2;  // xprevious in a's Step of the first and the second step
    };
    const Case cases[] = {
        {"x in Begin Step", self, begin_step, [](Actor& a) { a.x = 50; }, 50, 50},
        {"x by a newer one's Begin Step", newer, begin_step, [](Actor& a) { a.x = 50; }, 50, 50},
        {"x in Step, after", older, step_event, [](Actor& a) { a.x = 50; }, 100, 50},
        {"x in End Step", self, end_step, [](Actor& a) { a.x = 60; }, 100, 60},
        {"xprevious in End Step", newer, end_step, [](Actor& a) { a.xprevious = 7; }, 100, 100},
        {"xprevious in Begin Step", self, begin_step, [](Actor& a) { a.xprevious = 7; }, 100, 100},
        {"y, and x back as it was", self, end_step,
         [](Actor& a) {
             a.y = 3;
             a.x = 100;
         },
         100, 100},
    };
    for (const Case& c : cases) {
        SetUp();
        Actor* first = actor("older");
        Actor* a = actor("a");
        Actor* last = actor("newer");
        step();  // settled: nothing has moved since
        Actor* writer = c.who == self ? a : c.who == older ? first : last;
        bool done = false;
        writer->hooks[c.when] = [a, &c, &done](Actor&) {
            if (!std::exchange(done, true)) c.write(*a);
        };
        std::vector<double> seen, seen_y;
        a->hooks[step_event] = [&seen, &seen_y](Actor& self_) {
            seen.push_back(self_.xprevious);
            seen_y.push_back(self_.yprevious - self_.y);
        };
        step(2);
        ASSERT_EQ(seen.size(), 2u) << c.what;
        EXPECT_EQ(seen[0], c.seen1) << c.what;
        EXPECT_EQ(seen[1], c.seen2) << c.what;
        EXPECT_EQ(seen_y[1], 0) << c.what;
        TearDown();
    }
}

// A one-frame sprite at image_speed 1 comes back to the same image_index every step, and the
// stage stops reading it; every write that could change the next pass starts it again.
TEST_F(Skip, AnimationResumesWhenWhatItReadsIsWritten) {
    struct Case {
        const char* what;
        std::function<void(Actor&)> write;  // in a's Step of the fourth step
        double after4, after5;              // image_index
    };
    const Case cases[] = {
        {"nothing", [](Actor&) {}, 0, 0},
        {"image_speed", [](Actor& a) { a.image_speed = 0.25; }, 0.25, 0.5},
        {"image_index", [](Actor& a) { a.image_index = -0.5; }, 0.5, 0.5},
        {"image_speed backwards", [](Actor& a) { a.image_speed = -0.25; }, 0.75, 0.5},
        {"sprite_index", [](Actor& a) { a.sprite_index = spr_anim10; }, 1, 2},
        {"the sprite made anew with more frames",
         [](Actor&) { make_sprite(spr_block16, 16, 16, 0, 0, 4); }, 1, 2},
        {"instance_change", [](Actor& a) { a.instance_change(obj_deep, false); }, 1, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        Actor* a = actor("a");
        const int id = a->id();
        a->sprite_index = spr_block16;
        step(3);
        bool done = false;
        a->hooks[step_event] = [&c, &done](Actor& self_) {
            if (!std::exchange(done, true)) c.write(self_);
        };
        step();
        EXPECT_EQ(rt::instance_get(id)->image_index, c.after4) << c.what;
        step();
        EXPECT_EQ(rt::instance_get(id)->image_index, c.after5) << c.what;
        TearDown();
    }
}

TEST_F(Skip, AnAnimationEndHandlerRunsEveryTimeItsFrameComesRound) {
    Ender* e = rt::create<Ender>(0, 0);
    e->sprite_index = spr_block16;
    step(5);
    EXPECT_EQ(e->ends, 5);
    EXPECT_EQ(e->image_index, 0);
}

// The Draw pass sorts by depth as it begins and asks each instance whether it is visible at
// its turn; Draw GUI sorts again.
TEST_F(Skip, DrawSeesVisibleAndDepthAsTheyAreAtEachTurn) {
    struct Case {
        const char* what;
        When when;  // of "top", on "mid" or "low"
        std::function<void(Actor& mid, Actor& low)> write;
        std::vector<std::string> log;  // draws and Draw GUI
    };
    const Case cases[] = {
        {"nothing",
         draw_event,
         [](Actor&, Actor&) {},
         {"draw top", "draw low", "gui top", "gui low"}},
        {"shown by an earlier Draw",
         draw_event,
         [](Actor& mid, Actor&) { mid.visible = true; },
         {"draw top", "draw mid", "draw low", "gui top", "gui mid", "gui low"}},
        {"hidden by an earlier Draw",
         draw_event,
         [](Actor&, Actor& low) { low.visible = false; },
         {"draw top", "gui top"}},
        {"raised in Draw: from the next pass on",
         draw_event,
         [](Actor&, Actor& low) { low.depth = 50; },
         {"draw top", "draw low", "gui low", "gui top"}},
        {"raised in Step",
         step_event,
         [](Actor&, Actor& low) { low.depth = 50; },
         {"draw low", "draw top", "gui low", "gui top"}},
        {"shown in End Step",
         end_step,
         [](Actor& mid, Actor&) { mid.visible = true; },
         {"draw top", "draw mid", "draw low", "gui top", "gui mid", "gui low"}},
        {"changed into a hidden object",
         step_event,
         [](Actor&, Actor& low) { low.instance_change(obj_hidden, false); },
         {"draw top", "gui top"}},
        {"changed into a deeper object",
         step_event,
         [](Actor&, Actor& low) { low.instance_change(obj_deep, false); },
         {"draw low", "draw top", "gui low", "gui top"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Actor* top = actor("top", 10);
        Actor* mid = actor("mid", 5);
        mid->visible = false;
        Actor* low = actor("low", 0);
        step();
        bool done = false;
        top->hooks[c.when] = [mid, low, &c, &done](Actor&) {
            if (!std::exchange(done, true)) c.write(*mid, *low);
        };
        log().clear();
        step();
        EXPECT_EQ(log(), c.log) << c.what;
        TearDown();
    }
}

}  // namespace
}  // namespace world_test

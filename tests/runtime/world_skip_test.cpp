// The stages pass over instances that stand still, do not animate or are hidden, by what their
// slots say. A value written anywhere in the step, by the instance or by another, must count
// exactly as if every stage had read every instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "world_fixture.h"

namespace world_test {
namespace {

enum { obj_actor = 1, obj_ender = 2, obj_hidden = 3, obj_deep = 4, obj_plain = 5, obj_overlay = 6 };
enum When { begin_step, step_event, end_step, draw_event };

// Runs the hook given for an event, and logs its draws under its name.
struct Actor : rt::Instance {
    std::string name;
    // Indexed by When, so the order and number of its values must match this array. A hook may set
    // the slot of another event but not its own: assigning to the std::function that is running
    // destroys the lambda and its captures while they are in use.
    std::function<void(Actor&)> hooks[4];
    void run(When w) {
        if (hooks[w]) hooks[w](*this);
    }
    void on_begin_step() override { run(begin_step); }
    void on_step() override { run(step_event); }
    void on_end_step() override { run(end_step); }
    void on_draw() override {
        // Logged before the hook runs, so whatever a hook in Draw brings about comes after this
        // line.
        note("draw " + name);
        run(draw_event);
    }
    void on_draw_gui() override { note("gui " + name); }
    // instance_change puts a new object in the old one's place, so the name is carried over for
    // the log to recognise the instance. The cast holds only while the object changed from is an
    // Actor too. The hooks are not copied: after a change the instance runs none until a test sets
    // them.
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
// Draws, without a Draw GUI event; Overlay has one.
struct Plain : rt::Instance {
    std::string name;
    void on_draw() override { note("draw " + name); }
};
// Adds Draw GUI to a class without it, so a test can bring in an instance whose class was not in
// the room before.
struct Overlay : Plain {
    void on_draw_gui() override { note("gui " + name); }
};

class Skip : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Actor>({.index = obj_actor, .name = "Actor"});
        rt::object_register<Ender>({.index = obj_ender, .name = "Ender"});
        // Hidden and Deep add no code; what is registered here sets them apart from Actor. Hidden
        // starts invisible. Deep's depth of 30 is above the 10, 5 and 0 the draw tests start with,
        // so it is drawn before those, and its sprite has enough frames for image_index to reach
        // 2.
        rt::object_register<Hidden>({.index = obj_hidden, .name = "Hidden", .visible = false});
        rt::object_register<Deep>(
            {.index = obj_deep, .name = "Deep", .depth = 30, .sprite = spr_anim10});
        rt::object_register<Plain>({.index = obj_plain, .name = "Plain"});
        rt::object_register<Overlay>({.index = obj_overlay, .name = "Overlay"});
        enter_empty_room();
    }
    // The actors start at (100, 100), the base of the expected positions below. The depth is
    // written after the creation and not registered, so it passes through the same kind of write
    // the draw tests are about.
    Actor* actor(const std::string& name, double depth = 0) {
        Actor* a = rt::create<Actor>(100, 100);
        a->name = name;
        a->depth = depth;
        return a;
    }
};

// Who writes: the instance itself, an older or a newer one, each in its own event.
enum Who { self, older, newer };

// Motion runs between Step and End Step. A write in Begin Step or Step moves a in that same step,
// even when a newer instance makes it after a's own Step. A write in End Step counts from the next
// step: hspeed 1 gives x 100, then 101.
TEST_F(Skip, MotionSeesSpeedAndGravityWrittenAnywhereInTheStep) {
    // Speed changes before the position does. Gravity 0.5 makes vspeed 0.5 and then 1, so y goes
    // to 100.5 and 101.5. Friction 1 on a starting hspeed of 4 leaves 3 and then 2, so x goes to
    // 103 and 105.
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
             // Two writes that cancel out before the motion runs: having been written must not by
             // itself move the instance.
             a.gravity = 0.5;
             a.gravity = 0;
         },
         100, 100, 100, 100},
        {"vspeed in Begin Step", self, begin_step, [](Actor& a) { a.vspeed = 2; }, 100, 102, 100,
         104},
        {"direction at rest, then speed", newer, step_event,
         [](Actor& a) {
             // A direction moves nothing while the speed is 0. It has to hold when the speed is
             // written after it, which then gives 3 along x in both steps.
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
        // gtest has already run SetUp once. Calling it again here, with TearDown at the end of the
        // loop body, gives each case a world of its own, so no actor or hook of one case acts in
        // the next.
        SetUp();
        // Creation order is the order events run in within a stage, so "older" writes before a's
        // own event and "newer" after it.
        Actor* first = actor("older");
        Actor* a = actor("a");
        Actor* last = actor("newer");
        a->hspeed = c.start_hspeed;
        Actor* writer = c.who == self ? a : c.who == older ? first : last;
        // The writer acts in the first step only, on a.
        bool done = false;
        writer->hooks[c.when] = [a, &c, &done](Actor&) {
            // std::exchange gives back the old value, so the write happens at the first call only,
            // and the second step shows what lasts of it. The lambda refers to done and c, which
            // outlive the TearDown at the end of the loop body.
            if (!std::exchange(done, true)) c.write(*a);
        };
        step();
        // Compared within a few units in the last place, since a speed worked out from an angle,
        // as in motion_add, can carry a rounding error.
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
    // The position is copied after Begin Step and before Step. So x = 50 in Begin Step is seen in
    // both steps, while x = 50 in an older one's Step comes after the copy and is seen as 100,
    // then 50. An xprevious of 7 does not last to the next Step: the copy puts 100 over it.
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
             // y gets a new value and x the one it already has. The unchanged x, written last,
             // must not hide the change of y.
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
        // Set after the writer's hook, so it would replace the write of a case with self and
        // step_event. There is none in the table; one added later needs its write put in this hook
        // as well.
        a->hooks[step_event] = [&seen, &seen_y](Actor& self_) {
            seen.push_back(self_.xprevious);
            seen_y.push_back(self_.yprevious - self_.y);
        };
        step(2);
        ASSERT_EQ(seen.size(), 2u) << c.what;
        EXPECT_EQ(seen[0], c.seen1) << c.what;
        EXPECT_EQ(seen[1], c.seen2) << c.what;
        // y changes only in the last case, in the End Step between the two readings. The second
        // reading must then give 3 - 3 = 0; a previous position left as it was would give 100 - 3
        // = 97.
        EXPECT_EQ(seen_y[1], 0) << c.what;
        TearDown();
    }
}

// A one-frame sprite at image_speed 1 comes back to the same image_index every step, and the
// stage stops reading it; every write that could change the next pass starts it again.
TEST_F(Skip, AnimationResumesWhenWhatItReadsIsWritten) {
    // The animation advances after Step, so a write in the fourth step's Step already shows in
    // after4.
    struct Case {
        const char* what;
        std::function<void(Actor&)> write;  // in a's Step of the fourth step
        double after4, after5;              // image_index
    };
    // The index is the old one plus image_speed, wrapped into the number of frames. With one
    // frame, -0.5 + 1 gives 0.5, and 0.5 + 1 = 1.5 wraps to 0.5 again; backwards, 0 - 0.25 wraps
    // to 0.75. In the case of the sprite made anew nothing on the instance is written, so the
    // change has to be noticed through the sprite.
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
        // Kept because instance_change replaces the C++ object: afterwards the pointer a no longer
        // leads to the live instance, while the id does.
        const int id = a->id();
        a->sprite_index = spr_block16;
        // Gives the stage time to settle on an index that comes back to 0, so the write has to
        // wake it.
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

// The index is 0 after each step, just like the still sprite in the test above, but here the wrap
// has an effect: five steps must give five events. An unchanged index is therefore no reason to
// pass over an instance whose class handles Animation End.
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
    // Higher depths draw first, so the plain order is top (10), mid (5), low (0), with mid hidden
    // at the start. Visibility written in Draw counts in the same pass, but a depth written there
    // does not: low raised to 50 keeps its turn after top and comes first only in Draw GUI.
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
        // The writer is top because it has the first turn in Draw, so a write there comes before
        // the turns of mid and low. When low changes object its name goes with it, which is why
        // the cases still expect "low".
        top->hooks[c.when] = [mid, low, &c, &done](Actor&) {
            if (!std::exchange(done, true)) c.write(*mid, *low);
        };
        // Drops the lines of the settling step, so that the comparison covers the step with the
        // write alone.
        log().clear();
        step();
        EXPECT_EQ(log(), c.log) << c.what;
        TearDown();
    }
}

// A query over every instance reads a list kept from one query to the next while no instance
// is created, destroyed, deactivated or activated: each of these, anywhere in the step, must
// show at once.
TEST_F(Skip, QueriesOverEveryInstanceSeeEachCreationDestructionAndActivationAtOnce) {
    // The list is read twice: inside the hook right after the change, where a list kept from
    // before would show the old state, and again in End Step, for changes made in two stages.
    struct Case {
        const char* what;
        When when;  // of "a"
        std::function<void(Actor& a, Actor& b)> change;
        std::vector<std::string> seen;   // right after the change
        std::vector<std::string> later;  // in a's End Step
    };
    const Case cases[] = {
        {"nothing", step_event, [](Actor&, Actor&) {}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"b destroyed",
         step_event,
         [](Actor&, Actor& b) { rt::instance_destroy(b.id()); },
         {"a", "c"},
         {"a", "c"}},
        {"b deactivated",
         begin_step,
         [](Actor&, Actor& b) { rt::instance_deactivate_object(b.id()); },
         {"a", "c"},
         {"a", "c"}},
        {"b deactivated, then activated in Step",
         begin_step,
         [](Actor& a, Actor& b) {
             rt::instance_deactivate_object(b.id());
             const int id = b.id();
             // Installed from Begin Step for the Step of the same frame. It captures the id by
             // value, because the references a and b belong to the call that ends here.
             a.hooks[step_event] = [id](Actor&) { rt::instance_activate_object(id); };
         },
         {"a", "c"},
         {"a", "b", "c"}},
        {"one created",
         step_event,
         [](Actor&, Actor&) { rt::create<Actor>(0, 0)->name = "d"; },
         {"a", "b", "c", "d"},
         {"a", "b", "c", "d"}},
        {"b destroyed in Begin Step and one created in its slot in Step",
         begin_step,
         [](Actor& a, Actor& b) {
             // The new actor may take over b's slot, but the list goes by age and not by slot: "d"
             // comes after "c" and not in b's old place.
             rt::instance_destroy(b.id());
             a.hooks[step_event] = [](Actor&) { rt::create<Actor>(0, 0)->name = "d"; };
         },
         {"a", "c"},
         {"a", "c", "d"}},
        {"b changed into another object",
         step_event,
         [](Actor&, Actor& b) { b.instance_change(obj_deep, false); },
         {"a", "b", "c"},
         {"a", "b", "c"}},
    };
    auto names = [] {
        std::vector<std::string> out;
        for (rt::Instance* i : rt::instances_of(rt::all)) {
            // The cast holds because this test creates Actors alone and changes them into nothing
            // but Deep, which derives from Actor.
            out.push_back(static_cast<Actor*>(i)->name);
        }
        return out;
    };
    for (const Case& c : cases) {
        SetUp();
        Actor* a = actor("a");
        Actor* b = actor("b");
        actor("c");
        step();
        std::vector<std::string> seen, later;
        bool done = false;
        a->hooks[c.when] = [&](Actor& self_) {
            // Later calls must leave seen as it was, so the whole hook is skipped after the first
            // one and not just the change.
            if (std::exchange(done, true)) return;
            c.change(self_, *b);
            seen = names();
        };
        // Takes a's End Step slot, so a case here cannot use end_step for its change.
        a->hooks[end_step] = [&](Actor&) { later = names(); };
        step();
        EXPECT_EQ(seen, c.seen) << c.what;
        EXPECT_EQ(later, c.later) << c.what;
        TearDown();
    }
}

// The draw passes keep their order from one step to the next and put in place only what was
// created or had its depth written since: every such change must come out as a sort of all
// the instances by depth, ties in creation order, would have it at the pass's start.
TEST_F(Skip, TheDrawOrderFollowsEveryChangeOfDepthAndEveryCreationAndDestruction) {
    // top, mid and low have depths 10, 5 and 0 and were created in that order. At equal depth the
    // older one draws first: low raised to 10 comes after top, and top lowered to 0 comes before
    // low. Not a number ranks as 0, so it gives the same order as top at 0.
    struct Case {
        const char* what;
        When when;  // of "top"
        std::function<void(Actor& top, Actor& mid, Actor& low)> write;
        std::vector<std::string> log;  // draws and Draw GUI
    };
    // Creates first and writes the depth after, so a new instance must be placed by the depth it
    // has when the next pass starts, not by the one it was created with.
    auto make = [](const std::string& name, double depth) {
        Actor* a = rt::create<Actor>(0, 0);
        a->name = name;
        a->depth = depth;
    };
    auto make_overlay = [](double depth) {
        Overlay* o = rt::create<Overlay>(0, 0);
        o->name = "overlay";
        o->depth = depth;
    };
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"nothing",
         step_event,
         [](Actor&, Actor&, Actor&) {},
         {"draw top", "draw mid", "draw low", "gui top", "gui mid", "gui low"}},
        {"lowered in Begin Step",
         begin_step,
         [](Actor&, Actor& mid, Actor&) { mid.depth = -5; },
         {"draw top", "draw low", "draw mid", "gui top", "gui low", "gui mid"}},
        {"written as it was",
         step_event,
         [](Actor&, Actor& mid, Actor&) { mid.depth = 5; },
         {"draw top", "draw mid", "draw low", "gui top", "gui mid", "gui low"}},
        {"equal to an older one's in End Step: after it",
         end_step,
         [](Actor&, Actor&, Actor& low) { low.depth = 10; },
         {"draw top", "draw low", "draw mid", "gui top", "gui low", "gui mid"}},
        {"equal to a newer one's: before it",
         step_event,
         [](Actor& top, Actor&, Actor&) { top.depth = 0; },
         {"draw mid", "draw top", "draw low", "gui mid", "gui top", "gui low"}},
        {"not a number: as 0",
         step_event,
         [not_a_number](Actor& top, Actor&, Actor&) { top.depth = not_a_number; },
         {"draw mid", "draw top", "draw low", "gui mid", "gui top", "gui low"}},
        {"raised in Draw and put back",
         draw_event,
         [](Actor&, Actor&, Actor& low) {
             // The depth is written twice but ends as it was before Draw GUI starts, so the order
             // must not change.
             low.depth = 50;
             low.depth = 0;
         },
         {"draw top", "draw mid", "draw low", "gui top", "gui mid", "gui low"}},
        {"created in Step",
         step_event,
         [make](Actor&, Actor&, Actor&) { make("new", 7); },
         {"draw top", "draw new", "draw mid", "draw low", "gui top", "gui new", "gui mid",
          "gui low"}},
        {"created in Draw: from Draw GUI on",
         draw_event,
         [make](Actor&, Actor&, Actor&) { make("new", 7); },
         {"draw top", "draw mid", "draw low", "gui top", "gui new", "gui mid", "gui low"}},
        {"destroyed in Draw before its turn",
         draw_event,
         [](Actor&, Actor&, Actor& low) { rt::instance_destroy(low.id()); },
         {"draw top", "draw mid", "gui top", "gui mid"}},
        {"destroyed in Begin Step, its slot taken by one created in Step",
         begin_step,
         [make](Actor& top, Actor& mid, Actor&) {
             rt::instance_destroy(mid.id());
             // The new actor may get mid's old slot. It has to be placed by its own depth of 7,
             // between top and low, and be drawn once, with nothing left over from mid.
             top.hooks[step_event] = [make](Actor&) { make("new", 7); };
         },
         {"draw top", "draw new", "draw low", "gui top", "gui new", "gui low"}},
        {"destroyed in Draw, its slot taken in the next step",
         draw_event,
         [make](Actor& top, Actor& mid, Actor&) {
             rt::instance_destroy(mid.id());
             top.hooks[begin_step] = [make](Actor&) { make("new", -7); };
         },
         {"draw top", "draw low", "gui top", "gui low"}},
        {"deactivated in Step, activated in Draw before its turn",
         step_event,
         [](Actor& top, Actor&, Actor& low) {
             // low is inactive when the Draw pass begins, so activating it in top's Draw is too
             // late for that pass, even though its turn would still have come. Draw GUI begins
             // afterwards and includes it.
             rt::instance_deactivate_object(low.id());
             const int id = low.id();
             top.hooks[draw_event] = [id](Actor&) { rt::instance_activate_object(id); };
         },
         {"draw top", "draw mid", "gui top", "gui mid", "gui low"}},
        {"changed in Step into an object of another depth",
         step_event,
         [](Actor&, Actor& mid, Actor&) { mid.instance_change(obj_deep, false); },
         {"draw mid", "draw top", "draw low", "gui mid", "gui top", "gui low"}},
        {"changed in Draw before its turn: in its old place until Draw GUI",
         draw_event,
         [](Actor&, Actor&, Actor& low) { low.instance_change(obj_deep, false); },
         {"draw top", "draw mid", "draw low", "gui low", "gui top", "gui mid"}},
        {"a Draw GUI class, new to the room, created in Step",
         step_event,
         [make_overlay](Actor&, Actor&, Actor&) { make_overlay(7); },
         {"draw top", "draw overlay", "draw mid", "draw low", "gui top", "gui overlay", "gui mid",
          "gui low"}},
        {"a Draw GUI class, new to the room, created in Draw",
         draw_event,
         [make_overlay](Actor&, Actor&, Actor&) { make_overlay(-7); },
         {"draw top", "draw mid", "draw low", "gui top", "gui mid", "gui low", "gui overlay"}},
        {"a class without Draw GUI created in Draw",
         draw_event,
         [](Actor&, Actor&, Actor&) {
             // Created too late for this Draw pass and without a Draw GUI event, so it adds no
             // line to this step, although its depth of 7 would put it between top and mid.
             Plain* p = rt::create<Plain>(0, 0);
             p->name = "plain";
             p->depth = 7;
         },
         {"draw top", "draw mid", "draw low", "gui top", "gui mid", "gui low"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Actor* top = actor("top", 10);
        Actor* mid = actor("mid", 5);
        Actor* low = actor("low", 0);
        step();
        bool done = false;
        top->hooks[c.when] = [top, mid, low, &c, &done](Actor&) {
            if (!std::exchange(done, true)) c.write(*top, *mid, *low);
        };
        log().clear();
        step();
        EXPECT_EQ(log(), c.log) << c.what;
        // The step after, with nothing written, draws in the order its Draw GUI had.
        std::vector<std::string> guis;
        // Keeps the Draw GUI lines alone, in order. rfind at position 0 tests for the prefix.
        for (const std::string& e : log()) {
            if (e.rfind("gui ", 0) == 0) guis.push_back(e);
        }
        for (int n = 0; n < 5; ++n) top->hooks[n % 4] = nullptr;
        log().clear();
        step();
        std::vector<std::string> again;
        for (const std::string& e : log()) {
            if (e.rfind("gui ", 0) == 0) again.push_back(e);
        }
        EXPECT_EQ(again, guis) << c.what << ", the step after";
        TearDown();
    }
}

// Many steps of depths written, instances created, destroyed, deactivated and activated in
// every stage, each draw pass against a plain stable sort of the instances it should visit.
TEST_F(Skip, TheDrawOrderMatchesAFreshSortAcrossManySteps) {
    // The sequence is the same in each run, so a failing step number can be reproduced. The
    // unsigned arithmetic wraps by definition, and the shift drops the low bits, which repeat
    // soonest in a generator of this kind.
    unsigned seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    // Picked so that ties are common: 5 stands twice, and 0, -0.0 and not a number all rank as 0.
    // The number 7 in some_depth is the length of this list and has to change with it.
    const double depths[] = {-5, 0, -0.0, 5, 5, 10, std::numeric_limits<double>::quiet_NaN()};
    auto some_depth = [&] { return depths[next(7)]; };
    std::vector<int> ids;       // every actor but the director, active or not
    std::vector<int> inactive;  // those of them deactivated
    auto create = [&] {
        Actor* a = rt::create<Actor>(0, 0);
        // The name is the id in digits, which the director's Draw hook turns back into an id to
        // look the instance up.
        a->name = std::to_string(a->id());
        a->depth = some_depth();
        ids.push_back(a->id());
    };
    auto some_active = [&]() -> Actor* {
        // Guards the division in next(), which must not be given 0. The id picked may belong to a
        // deactivated actor; the lookup then gives null, and the change that asked for one is
        // skipped without a second try.
        if (ids.empty()) return nullptr;
        return rt::instance_get_as<Actor>(
            ids[static_cast<size_t>(next(static_cast<int>(ids.size())))]);
    };
    // One change of the kind the game makes, anywhere in the step.
    auto change = [&] {
        switch (next(6)) {
            case 0:
            case 1:
                if (Actor* a = some_active()) a->depth = some_depth();
                break;
            case 2:
                create();
                break;
            case 3:
                if (Actor* a = some_active()) {
                    // The id leaves the list as the actor is destroyed, so the list holds living
                    // actors, active or not, and no later change picks a destroyed one.
                    std::erase(ids, a->id());
                    rt::instance_destroy(a->id());
                }
                break;
            case 4:
                if (Actor* a = some_active()) {
                    // The id also stays in ids. Since some_active gives no inactive actor, an id
                    // cannot enter this list twice, and nothing in it is destroyed before it is
                    // activated again.
                    inactive.push_back(a->id());
                    rt::instance_deactivate_object(a->id());
                }
                break;
            default:
                if (!inactive.empty()) {
                    rt::instance_activate_object(inactive.back());
                    inactive.pop_back();
                }
        }
    };
    // What a pass beginning now should visit: the active instances, by depth, then age.
    auto sorted = [](const char* pass) {
        // The query gives the instances oldest first, and a stable sort keeps that order among
        // equal depths, which is the tie rule the passes have to follow.
        std::vector<rt::Instance*> all = rt::instances_of(rt::all);
        std::stable_sort(all.begin(), all.end(), [](rt::Instance* a, rt::Instance* b) {
            // Replaced before comparing: not a number is neither above nor below anything, which
            // would break the consistent ordering std::stable_sort requires.
            const double da = std::isnan(a->depth) ? 0 : a->depth;
            const double db = std::isnan(b->depth) ? 0 : b->depth;
            return da > db;
        });
        std::vector<std::string> out;
        for (rt::Instance* i : all) out.push_back(std::string(pass) + static_cast<Actor*>(i)->name);
        return out;
    };
    // Oldest of all, and not in ids, so no change destroys, deactivates or moves it and its hooks
    // keep running. Depth 3 lies between the values in depths, so its Draw comes with some actors
    // already drawn and others still waiting.
    Actor* director = actor("director", 3);
    for (int n = 0; n < 6; ++n) create();
    std::vector<std::string> expected;
    director->hooks[begin_step] = [&](Actor&) { change(); };
    director->hooks[step_event] = [&](Actor&) {
        for (int n = next(4); n > 0; --n) change();
    };
    // Nothing changes after the director's End Step until the Draw pass begins.
    director->hooks[end_step] = [&](Actor&) { expected = sorted("draw "); };
    // What the director destroys or deactivates in its Draw is not drawn after it.
    director->hooks[draw_event] = [&](Actor&) {
        for (int n = next(3); n > 0; --n) change();
        // Lines before the director's belong to actors already drawn, which stay in the log
        // whatever happens to them now, so the search for removed ones starts here.
        auto after = std::find(expected.begin(), expected.end(), "draw director");
        expected.erase(std::remove_if(after, expected.end(),
                                      [](const std::string& e) {
                                          // The director has to be ruled out first, since
                                          // std::stoi throws on a name without digits. substr(5)
                                          // cuts off "draw ", so "draw 12" is looked up as 12. An
                                          // actor deactivated and activated again within this one
                                          // Draw is found and stays expected.
                                          return e != "draw director" &&
                                                 !rt::instance_get(std::stoi(e.substr(5)));
                                      }),
                       expected.end());
    };
    for (int s = 0; s < 300; ++s) {
        log().clear();
        step();
        // Sorting after the step gives the order Draw GUI began with, because nothing changes
        // after the director's Draw: the Draw GUI events write to the log and nothing else.
        std::vector<std::string> gui = sorted("gui ");
        expected.insert(expected.end(), gui.begin(), gui.end());
        // Stops at the first step that differs.
        ASSERT_EQ(log(), expected) << "step " << s;
    }
}

// A stage whose event no live instance's class has is passed over whole: what counts them
// follows every way an instance can come to have the event, or stop having it, before the
// stage.
struct Named : rt::Instance {
    std::string name;
    void on_changed_from(const rt::Instance& previous) override {
        // Carries the name into the new object, so that a Stepper changed into an EndLogger logs
        // "end s". The cast needs both classes to derive from Named. A Stepper's hook does not
        // come along.
        name = static_cast<const Named&>(previous).name;
    }
};
// Has a Step event and no End Step.
struct Stepper : Named {
    std::function<void(Stepper&)> hook;
    void on_step() override {
        if (hook) hook(*this);
    }
};
struct EndLogger : Named {
    void on_end_step() override { note("end " + name); }
};

// The change is made in a Step event and End Step follows in the same step, so a count of
// instances with the event has to be right at once and not from the next step on.
TEST_F(Skip, AStageRunsForEveryInstanceThatCameToHaveItsEvent) {
    // Goes on from the indexes SetUp has registered, 1 to 6, so neither of these takes the place
    // of another object.
    enum { obj_stepper = 7, obj_end_logger = 8 };
    enum Start { no_logger, logger, inactive_logger };
    struct Case {
        const char* what;
        Start start;                                           // of an EndLogger "e"
        // e is null in the cases with no_logger, so their changes must not use it.
        std::function<void(Stepper& s, EndLogger* e)> change;  // in the Stepper's Step
        std::vector<std::string> ended;                        // End Step events of that step
    };
    const Case cases[] = {
        {"nothing", no_logger, [](Stepper&, EndLogger*) {}, {}},
        {"one created",
         no_logger,
         [](Stepper&, EndLogger*) { rt::create<EndLogger>(0, 0)->name = "new"; },
         {"end new"}},
        {"the stepper changed into one",
         no_logger,
         [](Stepper& s, EndLogger*) { s.instance_change(obj_end_logger, false); },
         {"end s"}},
        {"the only one deactivated",
         logger,
         [](Stepper&, EndLogger* e) { rt::instance_deactivate_object(e->id()); },
         {}},
        {"the only one activated",
         inactive_logger,
         [](Stepper&, EndLogger* e) { rt::instance_activate_object(e->id()); },
         {"end e"}},
        {"the only one destroyed and another created",
         logger,
         [](Stepper&, EndLogger* e) {
             // The number of loggers ends where it began, but it is another instance: the stage
             // has to run, and for the new one alone.
             rt::instance_destroy(e->id());
             rt::create<EndLogger>(0, 0)->name = "new";
         },
         {"end new"}},
        {"the only one changed into a stepper",
         logger,
         [](Stepper&, EndLogger* e) { e->instance_change(obj_stepper, false); },
         {}},
    };
    for (const Case& c : cases) {
        SetUp();
        rt::object_register<Stepper>({.index = obj_stepper, .name = "Stepper"});
        rt::object_register<EndLogger>({.index = obj_end_logger, .name = "EndLogger"});
        Stepper* s = rt::create<Stepper>(0, 0);
        s->name = "s";
        EndLogger* e = nullptr;
        if (c.start != no_logger) {
            e = rt::create<EndLogger>(0, 0);
            e->name = "e";
            // Deactivated before the first step, so the stage has had no active logger up to the
            // moment the change activates this one.
            if (c.start == inactive_logger) rt::instance_deactivate_object(e->id());
        }
        step();
        // The settling step logs "end e" where a logger is active; that line must not count for
        // the step with the change.
        log().clear();
        bool done = false;
        s->hook = [&c, e, &done](Stepper& self) {
            // After the Stepper changes itself, the running hook touches neither self nor its name
            // again; the new object has no hook and logs from End Step.
            if (!std::exchange(done, true)) c.change(self, e);
        };
        step();
        std::vector<std::string> ended;
        for (const std::string& entry : log()) {
            if (entry.rfind("end ", 0) == 0) ended.push_back(entry);
        }
        EXPECT_EQ(ended, c.ended) << c.what;
        TearDown();
    }
}

}  // namespace
}  // namespace world_test

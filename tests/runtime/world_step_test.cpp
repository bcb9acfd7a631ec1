// The step: the order of its stages, the order of instances within a stage, alarms, drawing
// and deactivation.
#include <gtest/gtest.h>

#include <functional>

#include "world_fixture.h"

namespace world_test {
namespace {

enum { obj_probe = 1, obj_target = 2, obj_timer = 3, obj_walker = 4, obj_still = 5, obj_pacer = 6 };

struct Probe : rt::Instance {
    void on_create() override { alarm[0] = 1; }
    void on_begin_step() override { note("begin_step"); }
    void on_networking(const rt::NetworkEvent& e) override {
        note("networking " + std::to_string(e.size));
    }
    void on_alarm(int k) override { note("alarm " + std::to_string(k)); }
    void on_key_press(int key) override {
        if (key == rt::vk_space) note("key space");
    }
    void on_step() override { note("step"); }
    void on_outside_room() override { note("outside"); }
    void hit(rt::Instance&) { note("collision"); }
    void on_end_step() override { note("end_step"); }
    void on_animation_end() override { note("animation_end"); }
    void on_draw() override {
        note("draw");
        rt::room_goto(1);
    }
    void on_draw_gui() override { note("draw_gui"); }
    void on_room_end() override { note("room_end"); }
    void on_room_start() override { note("room_start"); }
};
struct Target : rt::Instance {};

class Step : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Probe>({.index = obj_probe,
                                    .name = "Probe",
                                    .persistent = true,
                                    .sprite = spr_anim10,
                                    .mask = spr_block16})
            .collision(obj_target, &Probe::hit);
        rt::object_register<Target>({.index = obj_target, .name = "Target", .sprite = spr_block16});
        rt::Room second;
        second.index = 1;
        second.name = "rm_second";
        rt::room_add(second);
    }
    void TearDown() override {
        rt::world_set_network_stage(nullptr);
        WorldTest::TearDown();
    }
};

TEST_F(Step, StagesRunInTheirOrder) {
    enter_empty_room();
    Probe* p = rt::create<Probe>(-15, 0);
    p->hspeed = -2;  // leaves the room in the motion stage
    p->image_index = 9.5;
    rt::instance_create(-20, 0, obj_target);
    rt::world_set_network_stage([] {
        rt::NetworkEvent e;
        e.size = 3;
        rt::dispatch_networking(e);
    });
    log().clear();
    rt::devices_key(rt::vk_space, true);
    step();
    EXPECT_EQ(log(),
              (std::vector<std::string>{"begin_step", "networking 3", "alarm 0", "key space",
                                        "step", "outside", "collision", "end_step", "animation_end",
                                        "draw", "draw_gui", "room_end", "room_start"}));
    EXPECT_EQ(rt::room(), 1);
}

// Each walker logs its name in Step, End Step and Draw; its hook acts in Step.
struct Walker : rt::Instance {
    std::string name;
    std::function<void(Walker&)> on_step_hook;
    void on_step() override {
        note("step " + name);
        if (on_step_hook) on_step_hook(*this);
    }
    void on_end_step() override { note("end " + name); }
    void on_draw() override { note("draw " + name); }
};

// No events of its own: the stages pass over it.
struct Still : rt::Instance {};
// A walker's child: its events come from the parent's class.
struct Pacer : Walker {};

class Order : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Walker>({.index = obj_walker, .name = "Walker"});
        rt::object_register<Still>({.index = obj_still, .name = "Still"});
        rt::object_register<Pacer>({.index = obj_pacer, .name = "Pacer", .parent = obj_walker});
        enter_empty_room();
    }
    Walker* walker(const std::string& name, double depth = 0) {
        Walker* w = rt::create<Walker>(0, 0);
        w->name = name;
        w->depth = depth;
        return w;
    }
};

TEST_F(Order, StagesVisitOldestFirstOverASnapshot) {
    Walker* a = walker("a");
    Walker* b = walker("b");
    walker("c");
    a->on_step_hook = [](Walker&) {
        Walker* d = rt::create<Walker>(0, 0);  // created in Step: joins from End Step on
        d->name = "d";
    };
    b->on_step_hook = [](Walker&) { rt::instance_destroy(rt::instance_find(obj_walker, 2)); };
    log().clear();
    step();
    EXPECT_EQ(log(), (std::vector<std::string>{"step a", "step b", "end a", "end b", "end d",
                                               "draw a", "draw b", "draw d"}));
}

// A stage goes by the class an instance has at its turn: one changed into a walker earlier in
// the stage takes its step, one changed into an object without the event does not, and a child
// steps by its parent's handler.
TEST_F(Order, AStageGoesByTheObjectAnInstanceHasAtItsTurn) {
    Walker* a = walker("a");
    const int still = rt::instance_create(0, 0, obj_still);
    const int b = walker("b")->id();
    rt::create<Pacer>(0, 0)->name = "p";
    a->on_step_hook = [still, b](Walker&) {
        rt::instance_get(still)->instance_change(obj_walker, false);
        rt::instance_get_as<Walker>(still)->name = "changed";
        rt::instance_get(b)->instance_change(obj_still, false);
    };
    log().clear();
    step();
    std::vector<std::string> steps;
    for (const auto& e : log()) {
        if (e.rfind("step ", 0) == 0) steps.push_back(e);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"step a", "step changed", "step p"}));
}

TEST_F(Order, DrawGoesByDepthThenCreationAndSkipsTheInvisible) {
    walker("zero", 0);
    walker("ten", 10);
    walker("minus", -5);
    walker("ten again", 10);
    walker("hidden", 20)->visible = false;
    log().clear();
    step();
    std::vector<std::string> draws;
    for (const auto& e : log()) {
        if (e.rfind("draw ", 0) == 0) draws.push_back(e);
    }
    EXPECT_EQ(draws,
              (std::vector<std::string>{"draw ten", "draw ten again", "draw zero", "draw minus"}));
    EXPECT_NE(std::find(log().begin(), log().end(), "step hidden"), log().end());

    rt::draw_enable_drawevent(false);
    log().clear();
    step();
    EXPECT_EQ(std::count_if(log().begin(), log().end(),
                            [](const std::string& e) { return e.rfind("draw", 0) == 0; }),
              0);
    EXPECT_EQ(log().size(), 10u);  // step and end step of five
}

TEST_F(Order, DeactivatedInstancesAreInertAndInvisibleUntilActivated) {
    Walker* keeper = walker("keeper");
    keeper->sprite_index = spr_block16;
    Walker* w = walker("w");
    w->sprite_index = spr_block16;
    w->hspeed = 1;
    w->alarm[0] = 1;
    rt::instance_deactivate_all(keeper);
    log().clear();
    step(3);
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(w->alarm[0], 1);
    EXPECT_FALSE(rt::instance_exists(w->id()));
    EXPECT_EQ(rt::instance_number(obj_walker), 1);
    EXPECT_FALSE(keeper->place_meeting(0, 0, obj_walker));
    EXPECT_EQ(rt::collision_point(1, 1, obj_walker, keeper), rt::noone);
    int visited = 0;
    rt::with(obj_walker, [&](rt::Instance&) { ++visited; });
    EXPECT_EQ(visited, 1);
    for (const auto& e : log()) EXPECT_EQ(e.find(" w"), std::string::npos) << e;

    // Activated in a stage: it takes part from the next stage on.
    keeper->on_step_hook = [](Walker&) { rt::instance_activate_all(); };
    log().clear();
    step();
    EXPECT_EQ(log(), (std::vector<std::string>{"step keeper", "end keeper", "end w", "draw keeper",
                                               "draw w"}));
    EXPECT_EQ(w->x, 1);  // the motion stage came after its activation
}

// An alarm's countdown, by where it was set. fired holds the steps in which it ran.
struct Timer : rt::Instance {
    std::function<void(Timer&, int)> on_alarm_hook;
    std::function<void(Timer&)> on_begin_hook, on_step_hook;
    std::vector<std::pair<int, long long>> fired;
    void on_alarm(int k) override {
        fired.emplace_back(k, rt::world_step_count());
        if (on_alarm_hook) on_alarm_hook(*this, k);
    }
    void on_begin_step() override {
        if (on_begin_hook) on_begin_hook(*this);
    }
    void on_step() override {
        if (on_step_hook) on_step_hook(*this);
    }
};

class Alarms : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Timer>({.index = obj_timer, .name = "Timer"});
        enter_empty_room();
        t = rt::create<Timer>(0, 0);
    }
    Timer* t = nullptr;
};

TEST_F(Alarms, SetInStepFiresNStepsLaterAndInBeginStepOneSooner) {
    t->on_step_hook = [](Timer& s) {
        if (rt::world_step_count() == 2) s.alarm[0] = 5;
    };
    t->on_begin_hook = [](Timer& s) {
        if (rt::world_step_count() == 2) s.alarm[1] = 5;
    };
    step(10);
    EXPECT_EQ(t->fired, (std::vector<std::pair<int, long long>>{{1, 6}, {0, 7}}));
}

TEST_F(Alarms, ReArmedAlarmsRepeatAndALowerIndexCountsAHigherOneAtOnce) {
    t->alarm[0] = 3;
    t->on_alarm_hook = [](Timer& s, int k) {
        if (k == 0) s.alarm[0] = 3;  // re-armed by its own event: every 3 steps
        if (k == 0 && rt::world_step_count() == 2) s.alarm[1] = 10;
        if (k == 2) s.alarm[2] = 2;
    };
    t->alarm[2] = 1;
    step(13);
    std::vector<long long> zero, one, two;
    for (auto [k, at] : t->fired) (k == 0 ? zero : k == 1 ? one : two).push_back(at);
    EXPECT_EQ(zero, (std::vector<long long>{2, 5, 8, 11}));
    EXPECT_EQ(one, std::vector<long long>{11});  // set by alarm 0 at step 2: counted there
    EXPECT_EQ(two, (std::vector<long long>{0, 2, 4, 6, 8, 10, 12}));
}

// An instance with no alarm set when the stage began still counts down one that an older
// instance's alarm set before its turn; one whose alarms were all cleared counts nothing.
TEST_F(Alarms, AlarmsSetOrClearedEarlierInTheStageCountAtTheInstancesTurn) {
    Timer* later = rt::create<Timer>(0, 0);
    Timer* cleared = rt::create<Timer>(0, 0);
    cleared->alarm[4] = 3;
    t->alarm[0] = 1;
    t->on_alarm_hook = [later, cleared](Timer&, int) {
        later->alarm[2] = 2;
        cleared->alarm[4] = -1;
    };
    step(4);
    EXPECT_EQ(t->fired, (std::vector<std::pair<int, long long>>{{0, 0}}));
    EXPECT_EQ(later->fired, (std::vector<std::pair<int, long long>>{{2, 1}}));
    EXPECT_TRUE(cleared->fired.empty());
    EXPECT_EQ(cleared->alarm[4], -1);
}

TEST_F(Alarms, AnAlarmSetToZeroNeverFiresAndDeactivationStopsTheCountdown) {
    t->alarm[0] = 0;
    t->alarm[1] = 2;
    step();
    rt::instance_deactivate_object(t->id());
    step(5);
    EXPECT_EQ(t->alarm[0], -1);
    EXPECT_EQ(t->alarm[1], 1);
    rt::instance_activate_object(t->id());
    step();
    EXPECT_EQ(t->fired, (std::vector<std::pair<int, long long>>{{1, 6}}));
}

}  // namespace
}  // namespace world_test

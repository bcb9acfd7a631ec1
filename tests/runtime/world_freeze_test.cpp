// Every instance but one deactivated at once and all of them woken again, as the lock-step
// flow freezes the game between two frames: the world keeps this without touching the
// instances, and the game must see just what it sees when the same instances are deactivated
// and activated one at a time, whatever it creates, destroys, deactivates, activates, moves or
// changes into another object while the world is frozen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/world_state.h"
#include "world_fixture.h"

namespace world_test {
namespace {

enum { obj_walker = 1, obj_runner = 2 };
enum Stage { begin_step, step_event };

struct Scene;
Scene* scene = nullptr;

// Each logs its events by name; the keeper, the one instance the freeze spares, runs the
// scene's script in its Begin Step and its Step, and logs what the game sees after its Begin
// Step, before the step's previous-position pass.
struct Walker : rt::Instance {
    std::string name;
    void on_begin_step() override;
    void on_alarm(int) override {
        note(name + " alarm");
        alarm[0] = 2;
    }
    void on_step() override;
    void meet(Walker& other) { note(name + " meets " + other.name); }
    void on_end_step() override { note(name + " end step"); }
    void on_draw() override { note(name + " draw"); }
    void on_changed_from(const rt::Instance& previous) override {
        name = static_cast<const Walker&>(previous).name;
    }
};
// What instance_change makes of a walker.
struct Runner : Walker {};

// How the world is frozen and woken: as a whole, or one instance at a time.
enum class Way { whole, one_by_one };

struct Scene {
    Way way = Way::whole;
    std::function<void(Scene&, long long, Stage)> script;
    rt::Instance* keeper = nullptr;
    std::map<std::string, int> ids;  // every walker made, by name

    Walker* make(const std::string& name, double x, double y, double hspeed) {
        Walker* w = rt::create<Walker>(x, y);
        w->name = name;
        w->hspeed = hspeed;
        w->alarm[0] = 1;
        ids[name] = w->id();
        return w;
    }
    // Active or not; null once destroyed.
    rt::Instance* find(const std::string& name) const {
        return rt::detail::find_by_id(ids.at(name));
    }
    int id(const std::string& name) const { return ids.at(name); }
    void freeze() {
        if (way == Way::whole) {
            rt::instance_deactivate_all(keeper);
            return;
        }
        for (rt::Instance* p : rt::instances_of(rt::all)) {
            if (p != keeper) rt::instance_deactivate_object(p->id());
        }
    }
    void wake() {
        if (way == Way::whole) {
            rt::instance_activate_all();
        } else {
            rt::instance_activate_object(rt::all);
        }
    }
    std::string name_of(int id) const {
        for (const auto& [name, i] : ids) {
            if (i == id) return name;
        }
        return id == rt::noone ? "noone" : "?";
    }
    // All the game can see between two steps.
    std::string look() const {
        std::ostringstream out;
        out << "all " << rt::instance_number(rt::all) << ", walkers "
            << rt::instance_number(obj_walker) << ", runners " << rt::instance_number(obj_runner)
            << ", first walker " << name_of(rt::instance_find(obj_walker, 0)) << ", at (45, 25) "
            << name_of(rt::collision_point(45, 25, rt::all, nullptr)) << ", with";
        rt::with(rt::all, [&](rt::Instance& i) { out << ' ' << static_cast<Walker&>(i).name; });
        for (const auto& [name, i] : ids) {
            out << "; " << name << (rt::instance_exists(i) ? " awake" : " asleep or gone");
            if (rt::Instance* p = rt::detail::find_by_id(i)) {
                out << " at " << p->x << "," << p->y << " from " << p->xprevious << ","
                    << p->yprevious << ", alarm " << p->alarm[0] << ", object "
                    << p->object_index();
            }
        }
        return out.str();
    }
};

void Walker::on_begin_step() {
    note(name + " begin step");
    if (this != scene->keeper) return;
    // As the flow does it: frozen in the step after a frame advances, woken in the next.
    const long long step = rt::world_step_count();
    if (step % 2 == 1) scene->freeze();
    if (step > 0 && step % 2 == 0) scene->wake();
    scene->script(*scene, step, begin_step);
    note(scene->look());
}

void Walker::on_step() {
    note(name + " step");
    if (this == scene->keeper) scene->script(*scene, rt::world_step_count(), step_event);
}

struct Case {
    const char* name;
    std::function<void(Scene&, long long, Stage)> script;
    const char* seen;  // a line of the log that shows the case did what it says
};

class Freeze : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Walker>({.index = obj_walker, .name = "Walker", .sprite = spr_block16})
            .collision(obj_walker, &Walker::meet);
        rt::object_register<Runner>(
            {.index = obj_runner, .name = "Runner", .parent = obj_walker, .sprite = spr_block16});
        enter_empty_room();
    }
    void TearDown() override {
        scene = nullptr;
        WorldTest::TearDown();
    }

    // The event log of ten steps of the case, with what the game sees after each.
    std::vector<std::string> run(const Case& c, Way way) {
        SetUp();
        Scene s;
        s.way = way;
        s.script = c.script;
        scene = &s;
        s.keeper = s.make("keeper", 200, 140, 0);
        s.make("a", 20, 20, 1);
        s.make("b", 40, 20, -1);
        s.make("c", 100, 100, 0);
        for (int k = 0; k < 10; ++k) {
            step();
            note(s.look());
        }
        std::vector<std::string> out = log();
        TearDown();
        return out;
    }
};

TEST_F(Freeze, TheGameSeesWhatDeactivatingEachInstanceShows) {
    const Case cases[] = {
        {"nothing but the freeze", [](Scene&, long long, Stage) {}, "a meets b"},
        {"created while frozen",
         [](Scene& s, long long step, Stage stage) {
             if (step == 1 && stage == begin_step) s.make("new", 60, 20, 1);
             if (step == 3 && stage == step_event) s.make("newer", 44, 24, 0);
         },
         "newer end step"},
        {"destroyed while frozen",
         [](Scene& s, long long step, Stage stage) {
             if (step == 1 && stage == begin_step) s.make("new", 60, 20, 1);
             if (step == 1 && stage == step_event) rt::instance_destroy(s.id("new"));
             if (step == 3 && stage == begin_step) rt::instance_destroy(s.id("a"));
             if (step == 5 && stage == begin_step) s.make("newer", 60, 20, 1);
             if (step == 7 && stage == begin_step) rt::instance_destroy(s.id("newer"));
         },
         "newer step"},
        {"deactivated by the game before a freeze",
         [](Scene& s, long long step, Stage stage) {
             if (step == 0 && stage == begin_step) rt::instance_deactivate_object(s.id("c"));
         },
         "c alarm"},
        {"deactivated by the game while frozen",
         [](Scene& s, long long step, Stage stage) {
             if (step == 1 && stage == begin_step) {
                 rt::instance_deactivate_object(s.id("a"));
                 s.make("new", 60, 20, 1);
             }
             if (step == 1 && stage == step_event) rt::instance_deactivate_object(s.id("new"));
             if (step == 3 && stage == begin_step) rt::instance_deactivate_object(obj_walker);
         },
         "new draw"},
        {"activated by the game while frozen",
         [](Scene& s, long long step, Stage stage) {
             if (step == 0 && stage == begin_step) s.find("c")->x = 120;
             if (step == 1 && stage == begin_step) rt::instance_activate_object(s.id("b"));
             if (step == 3 && stage == step_event) rt::instance_activate_object(obj_walker);
             if (step == 5 && stage == begin_step) {
                 rt::instance_deactivate_object(s.id("c"));
                 rt::instance_activate_object(s.id("c"));
             }
         },
         "b alarm"},
        {"moved while frozen",
         [](Scene& s, long long step, Stage stage) {
             if (step == 1 && stage == begin_step) s.find("a")->x = 77;
             if (step == 1 && stage == step_event) s.find("b")->xprevious = 5;
             if (step == 3 && stage == step_event) s.find("c")->y = 9;
             if (step == 5 && stage == begin_step) s.find("c")->yprevious = 3;
         },
         "a begin step"},
        {"changed into another object while frozen",
         [](Scene& s, long long step, Stage stage) {
             if (step == 1 && stage == begin_step) s.find("a")->instance_change(obj_runner, false);
             if (step == 3 && stage == step_event) s.find("b")->instance_change(obj_runner, true);
         },
         "b meets a"},
        {"frozen and woken again by the game",
         [](Scene& s, long long step, Stage stage) {
             if (step == 1 && stage == begin_step) s.make("new", 60, 20, 1);
             if (step == 1 && stage == step_event) s.freeze();
             if (step == 2 && stage == begin_step) s.wake();
             // Woken, frozen and woken in the pass the flow woke the world in, then frozen.
             if (step == 4 && stage == begin_step) {
                 s.freeze();
                 s.wake();
                 s.find("a")->x = 50;
                 s.freeze();
             }
         },
         "new end step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> whole = run(c, Way::whole);
        EXPECT_EQ(whole, run(c, Way::one_by_one));
        EXPECT_NE(std::find(whole.begin(), whole.end(), c.seen), whole.end());
    }
}

}  // namespace
}  // namespace world_test

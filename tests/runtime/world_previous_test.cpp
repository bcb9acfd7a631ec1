// The previous position against a model that sets it the plain way: in every step, before the
// Step events, every instance that takes part in the step (alive) gets xprevious = x and
// yprevious = y. The world keeps it without that walk; every read, in every event and between
// steps, must give what the model gives, whatever was written, created, destroyed, deactivated
// (one by one, or all but one at once as the lock-step flow freezes the game) or changed into
// another object, by whom and when.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "world_fixture.h"

namespace world_test {
namespace {

enum { obj_agent = 1, obj_other = 2 };
// The stages an agent acts in, in the order of a step.
enum Stage { begin_step, alarm_event, key_press, step_event, end_step, draw_event, stage_count };
const char* const stage_names[] = {"Begin Step", "alarm", "key press", "Step", "End Step", "Draw"};
// What an action does to its target.
enum Action {
    write_x,
    write_y,
    write_previous_then_x,  // xprevious, then x
    write_yprevious,
    write_both,
    create_one,
    destroy_it,
    deactivate_it,
    activate_it,
    change_object,
    deactivate_all_but_self,
    activate_all,
    action_count
};
const char* const action_names[] = {
    "x",
    "y",
    "xprevious then x",
    "yprevious",
    "x and y",
    "create",
    "destroy",
    "deactivate",
    "activate",
    "instance_change",
    "deactivate all but self",
    "activate all",
};

// What the model says of one instance.
struct Model {
    rt::Instance* inst;
    double x, y, xprevious, yprevious, hspeed, vspeed;
    bool active = true;
};

// Runs the random actions, keeps the model and compares the two at every event.
struct Script {
    std::mt19937 random;
    std::map<int, Model> instances;  // by id; destroyed ones leave
    // Destroyed objects, and those instance_change replaced, stay readable until their stage
    // ends: as they were left.
    std::vector<Model> leaving;
    long long leaving_step = 0;
    int leaving_stage = -1;
    long long step = 0;
    long long passed = 0, moved = 0;  // the last steps the model's pass and motion ran in
    std::array<std::array<int, action_count>, stage_count> done{};
    std::vector<std::string> faults;

    explicit Script(unsigned seed) : random(seed) {}
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    double value() { return pick(2000) / 8.0 - 50; }

    // The model catches up with the stages the world has run since it last looked.
    void catch_up(int stage) {
        if (stage >= step_event && passed != step) {
            passed = step;
            for (auto& [id, m] : instances) {
                if (!m.active) continue;
                m.xprevious = m.x;
                m.yprevious = m.y;
            }
        }
        if (stage >= end_step && moved != step) {
            moved = step;
            for (auto& [id, m] : instances) {
                if (!m.active) continue;
                if (m.hspeed != 0) m.x = m.x + m.hspeed;
                if (m.vspeed != 0) m.y = m.y + m.vspeed;
            }
        }
    }

    // Objects left in another stage are gone.
    void leave(const Model& m, int stage) {
        if (leaving_step != step || leaving_stage != stage) leaving.clear();
        leaving_step = step;
        leaving_stage = stage;
        leaving.push_back(m);
    }
    void check(const char* where, int stage = stage_count) {
        if (leaving_step != step || leaving_stage != stage) leaving.clear();
        for (const Model& m : leaving) check_one(where, m);
        for (const auto& [id, m] : instances) check_one(where, m);
    }
    void check_one(const char* where, const Model& m) {
        const rt::Instance& i = *m.inst;
        if (i.x == m.x && i.y == m.y && i.xprevious == m.xprevious && i.yprevious == m.yprevious)
            return;
        if (faults.size() >= 5) return;
        std::ostringstream out;
        out << "step " << step << ", " << where << ": instance " << i.id() << " is at (" << i.x
            << ", " << i.y << ") from (" << i.xprevious << ", " << i.yprevious
            << "), the model at (" << m.x << ", " << m.y << ") from (" << m.xprevious << ", "
            << m.yprevious << ")";
        faults.push_back(out.str());
    }

    Model& any() {
        auto it = instances.begin();
        std::advance(it, pick(static_cast<int>(instances.size())));
        return it->second;
    }

    void act(Stage stage, rt::Instance& self);
};

Script* script = nullptr;

struct Agent : rt::Instance {
    void on_begin_step() override {
        alarm[0] = 1;  // rings in this step's alarm stage
        script->act(begin_step, *this);
    }
    void on_alarm(int) override { script->act(alarm_event, *this); }
    void on_key_press(int) override { script->act(key_press, *this); }
    void on_step() override { script->act(step_event, *this); }
    void on_end_step() override { script->act(end_step, *this); }
    void on_draw() override { script->act(draw_event, *this); }
};
struct Other : Agent {};

void Script::act(Stage stage, rt::Instance& self) {
    catch_up(stage);
    check(stage_names[stage], stage);
    for (int n = pick(3); n > 0; --n) {
        Model& m = any();
        const Action a = static_cast<Action>(pick(action_count));
        rt::Instance& target = *m.inst;
        const int id = target.id();
        switch (a) {
            case write_x:
                m.x = value();
                target.x = m.x;
                break;
            case write_y:
                m.y = value();
                target.y = m.y;
                break;
            case write_previous_then_x:
                m.xprevious = value();
                target.xprevious = m.xprevious;
                m.x = value();
                target.x = m.x;
                break;
            case write_yprevious:
                m.yprevious = value();
                target.yprevious = m.yprevious;
                break;
            case write_both:
                m.x = value();
                m.y = value();
                target.x = m.x;
                target.y = m.y;
                break;
            case create_one: {
                if (instances.size() >= 14) continue;
                const double x = value(), y = value();
                Agent* made = rt::create<Agent>(x, y);
                made->hspeed = pick(3) - 1;
                made->vspeed = pick(3) - 1;
                instances[made->id()] = {made, x, y, x, y, made->hspeed, made->vspeed};
                break;
            }
            case destroy_it:
                if (instances.size() <= 4 || &target == &self) continue;
                if (!m.active) continue;  // an inactive instance is not destroyed by id
                rt::instance_destroy(id);
                leave(m, stage);
                instances.erase(id);
                break;
            case deactivate_it:
                if (&target == &self) continue;
                rt::instance_deactivate_object(id);
                m.active = false;
                break;
            case activate_it:
                rt::instance_activate_object(id);
                m.active = true;
                break;
            case deactivate_all_but_self:
                rt::instance_deactivate_all(&self);
                for (auto& [other, o] : instances) o.active = o.active && o.inst == &self;
                break;
            case activate_all:
                rt::instance_activate_all();
                for (auto& [other, o] : instances) o.active = true;
                break;
            case change_object:
                if (!m.active || &target == &self) continue;
                target.instance_change(target.object_index() == obj_agent ? obj_other : obj_agent,
                                       false);
                leave(m, stage);
                m.inst = rt::instance_get(id);
                break;
            default:
                continue;
        }
        ++done[stage][a];
        check(action_names[a], stage);
    }
}

class PreviousPosition : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Agent>({.index = obj_agent, .name = "Agent"});
        rt::object_register<Other>({.index = obj_other, .name = "Other"});
        enter_empty_room();
    }
    void TearDown() override {
        script = nullptr;
        WorldTest::TearDown();
    }
};

TEST_F(PreviousPosition, EveryReadAgreesWithTheStepByStepModel) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SetUp();
        Script s(seed);
        script = &s;
        for (int k = 0; k < 8; ++k) {
            const double x = s.value(), y = s.value();
            Agent* a = rt::create<Agent>(x, y);
            a->hspeed = k % 3 - 1;
            a->vspeed = k % 2;
            s.instances[a->id()] = {a, x, y, x, y, a->hspeed, a->vspeed};
        }
        for (s.step = 1; s.step <= 300 && s.faults.empty(); ++s.step) {
            // A key goes down every other step, for the key press stage.
            rt::devices_key('K', s.step % 2 == 1);
            step();
            s.catch_up(stage_count);
            s.check("between steps");
        }
        for (const std::string& f : s.faults) ADD_FAILURE() << "seed " << seed << ": " << f;
        // Every action was taken in every stage, before and after the pass and the motion.
        for (int stage = 0; stage < stage_count; ++stage) {
            for (int a = 0; a < action_count; ++a) {
                EXPECT_GT(s.done[stage][a], 0)
                    << "seed " << seed << ": " << action_names[a] << " in " << stage_names[stage];
            }
        }
        TearDown();
    }
}

}  // namespace
}  // namespace world_test

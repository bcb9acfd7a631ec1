// Instances: creation, destruction, lookups, loops, fields through an object name,
// instance_change and deactivation.
#include <gtest/gtest.h>

#include "runtime/debug.h"
#include "world_fixture.h"

namespace world_test {
namespace {

// Checks the life of an instance from creation to removal, mainly by what its handlers write to a
// shared log. The handlers of the first object and of the third append a line through note, and a
// test compares log() with the exact lines it expects, so both missing and extra events show. The
// second object derives from the first in C++ and also names it as parent at registration, which
// lets lookups by the parent find both. Each test starts from the same three registrations and an
// empty room, and clears the log when creation lines would get in the way.
enum { obj_base = 1, obj_child = 2, obj_other = 3 };

struct Base : rt::Instance {
    double value = 0;
    // Makes on_destroy ask for its own destruction again. A second run of the handler would add a
    // second "destroy" line to the log.
    bool destroy_again = false;
    void on_create() override { note("create " + std::to_string(id())); }
    void on_destroy() override {
        note("destroy " + std::to_string(id()));
        if (destroy_again) instance_destroy();  // does nothing: it is being destroyed
    }
    void on_user(int k) override { note("user " + std::to_string(k)); }
    void on_alarm(int k) override { note("alarm " + std::to_string(k)); }
};
// Adds no handler, so a line logged by a Child proves that the inherited one ran.
struct Child : Base {};
struct Other : rt::Instance {
    double copied = 0;
    void on_create() override { note("other create"); }
    // The cast is unchecked: it holds because the tests turn only a Base into an Other. Changing
    // another kind of instance into obj_other would need a checked cast here.
    void on_changed_from(const rt::Instance& previous) override {
        copied = static_cast<const Base&>(previous).value;
    }
};

class Instances : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Base>({.index = obj_base, .name = "Base", .sprite = spr_block16});
        rt::object_register<Child>({.index = obj_child, .name = "Child", .parent = obj_base});
        // Depth 5 and the absent sprite differ from what Base registers, so a change of object can
        // be seen in both.
        rt::object_register<Other>({.index = obj_other, .name = "Other", .depth = 5});
        enter_empty_room();
    }
};

TEST_F(Instances, CreateRunsInsideTheCallAndIdsOnlyGrow) {
    const int a = rt::instance_create(10, 20, obj_base);
    ASSERT_EQ(log(), std::vector<std::string>{"create " + std::to_string(a)});
    const int b = rt::instance_create(0, 0, obj_child);
    EXPECT_GE(a, rt::first_instance_id);
    EXPECT_GT(b, a);
    rt::instance_destroy(b);
    // Ends the stage in which b was destroyed, so the next creation also shows that its id is not
    // handed out again.
    step();
    EXPECT_GT(rt::instance_create(0, 0, obj_base), b);
    // No object is registered under 77, so nothing is created.
    EXPECT_EQ(rt::instance_create(0, 0, 77), rt::noone);
    Base* p = rt::create<Base>(3, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 3);
    EXPECT_EQ(p->xstart, 3);
    EXPECT_EQ(p->ystart, 4);
    EXPECT_EQ(p->sprite_index, spr_block16);
}

TEST_F(Instances, DestroyRunsAtOnceAndTheVariablesStayReadableUntilTheStageEnds) {
    Base* p = rt::create<Base>(0, 0);
    p->value = 7;
    p->destroy_again = true;
    const int id = p->id();
    log().clear();
    rt::instance_destroy(id);
    EXPECT_EQ(log(), std::vector<std::string>{"destroy " + std::to_string(id)});
    EXPECT_FALSE(rt::instance_exists(id));
    EXPECT_FALSE(rt::instance_exists(obj_base));
    EXPECT_EQ(rt::instance_number(obj_base), 0);
    EXPECT_EQ(rt::instance_get(id), nullptr);
    // Reading through p is valid only because no step has run since the destruction.
    EXPECT_EQ(p->value, 7);  // a holder may still read it
    rt::instance_destroy(id);
    EXPECT_EQ(log().size(), 1u);
}

TEST_F(Instances, QueriesByObjectIncludeChildrenInCreationOrder) {
    const int a = rt::instance_create(0, 0, obj_base);
    const int o = rt::instance_create(0, 0, obj_other);
    const int c = rt::instance_create(0, 0, obj_child);
    EXPECT_EQ(rt::instance_number(obj_base), 2);
    EXPECT_EQ(rt::instance_number(obj_child), 1);
    EXPECT_EQ(rt::instance_number(rt::all), 3);
    EXPECT_EQ(rt::instance_find(obj_base, 0), a);
    // The Other created in between is not counted: index 1 among Base instances is c, while index
    // 1 among all is o.
    EXPECT_EQ(rt::instance_find(obj_base, 1), c);
    EXPECT_EQ(rt::instance_find(obj_base, 2), rt::noone);
    EXPECT_EQ(rt::instance_find(rt::all, 1), o);
    EXPECT_TRUE(rt::instance_exists(c));
    EXPECT_TRUE(rt::instance_exists(obj_child));
    EXPECT_TRUE(rt::object_is_ancestor(obj_child, obj_base));
    EXPECT_FALSE(rt::object_is_ancestor(obj_base, obj_base));
    EXPECT_EQ(rt::instance_get_as<Child>(a), nullptr);
    EXPECT_NE(rt::instance_get_as<Base>(c), nullptr);
    EXPECT_EQ(rt::first<Base>()->id(), a);
    // Takes a and c, the child included, and leaves only o.
    rt::instance_destroy(obj_base);  // by object: every instance of it
    EXPECT_EQ(rt::instance_number(rt::all), 1);
}

TEST_F(Instances, WithVisitsNewestFirstOverASnapshot) {
    const int a = rt::instance_create(0, 0, obj_base);
    const int b = rt::instance_create(0, 0, obj_child);
    const int c = rt::instance_create(0, 0, obj_base);
    std::vector<int> seen;
    rt::with<Base>([&](Base& i) {
        seen.push_back(i.id());
        rt::instance_create(0, 0, obj_base);       // not visited
        if (i.id() == c) rt::instance_destroy(b);  // destroyed before its turn: skipped
    });
    // The order is c, b, a; b is gone by its turn. Two visits create two instances, so 3 + 2 - 1 =
    // 4 remain.
    EXPECT_EQ(seen, (std::vector<int>{c, a}));
    EXPECT_EQ(rt::instance_number(obj_base), 4);
    seen.clear();
    rt::with(a, [&](rt::Instance& i) { seen.push_back(i.id()); });
    EXPECT_EQ(seen, std::vector<int>{a});
}

TEST_F(Instances, FieldsThroughAnObjectNameReadTheOldestAndWriteEvery) {
    EXPECT_EQ(rt::field<Base>(&Base::value), 0);  // none: 0
    rt::field_set<Base>(&Base::value, 5.0);       // none: nothing
    Base* a = rt::create<Base>(1, 0);
    Base* b = rt::create<Child>(2, 0);
    a->value = 3;
    b->value = 4;
    EXPECT_EQ(rt::field<Base>(&Base::value), 3);
    EXPECT_EQ(rt::field<Child>(&Base::value), 4);
    EXPECT_EQ(rt::field<Base>(&rt::Instance::x), 1);
    rt::field_set<Base>(&Base::value, 9.0);
    EXPECT_EQ(a->value, 9);
    EXPECT_EQ(b->value, 9);
    rt::field_set<Base>(&rt::Instance::hspeed, 2.0);
    // Writing hspeed through the field also updates speed: with vspeed 0, the length of (2, 0) is
    // 2.
    EXPECT_EQ(b->speed, 2);
}

TEST_F(Instances, NearestAndFurthestMeasureOriginsAndTheOldestWinsATie) {
    const int a = rt::instance_create(10, 0, obj_base);
    const int b = rt::instance_create(-10, 0, obj_base);
    const int c = rt::instance_create(0, 30, obj_child);
    // Both a and b lie 10 away, so age decides. From -6 the distances are 16 and 4, and b wins.
    EXPECT_EQ(rt::instance_nearest(0, 0, obj_base), a);
    EXPECT_EQ(rt::instance_nearest(-6, 0, obj_base), b);
    EXPECT_EQ(rt::instance_furthest(0, 0, obj_base), c);
    EXPECT_EQ(rt::instance_nearest(0, 0, obj_other), rt::noone);
}

TEST_F(Instances, InstanceChangeKeepsIdOrderAndVariablesAndRunsNoEvent) {
    Base* p = rt::create<Base>(5, 6);
    // Created after p, so it would come first in the lookups below if the change moved p to the
    // end of the order.
    const int later = rt::instance_create(0, 0, obj_base);
    const int id = p->id();
    p->value = 11;
    p->hspeed = 2;
    p->alarm[3] = 7;
    p->image_xscale = 2;
    log().clear();
    p->instance_change(obj_other, false);
    EXPECT_TRUE(log().empty());
    Other* o = rt::instance_get_as<Other>(id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->object_index(), obj_other);
    EXPECT_EQ(rt::instance_find(rt::all, 0), id);
    EXPECT_EQ(rt::instance_find(rt::all, 1), later);
    EXPECT_EQ(o->x, 5);
    EXPECT_EQ(o->hspeed, 2);
    EXPECT_EQ(o->alarm[3], 7);
    EXPECT_EQ(o->image_xscale, 2);
    EXPECT_EQ(o->copied, 11);
    EXPECT_EQ(o->depth, 5);  // the new object's flags and sprite
    EXPECT_EQ(o->sprite_index, -1);
    // Only the instance in later still counts as a Base.
    EXPECT_EQ(rt::instance_number(obj_base), 1);
    step();  // the old object is freed at the end of the stage
    EXPECT_EQ(rt::instance_get(id), o);
}

TEST_F(Instances, InstanceChangeWithPerfRunsDestroyAndCreate) {
    Base* p = rt::create<Base>(0, 0);
    log().clear();
    p->instance_change(obj_other, true);
    // The id is still read through the old object, which no step has freed yet.
    EXPECT_EQ(log(),
              (std::vector<std::string>{"destroy " + std::to_string(p->id()), "other create"}));
}

TEST_F(Instances, EventPerformRunsTheInheritedHandlerAndTouchesNoAlarm) {
    Base* c = rt::create<Child>(0, 0);
    c->alarm[3] = 5;
    log().clear();
    c->event_perform(rt::ev_other, rt::ev_user0 + 2);
    c->event_user(4);
    c->event_perform(rt::ev_alarm, 3);
    EXPECT_EQ(log(), (std::vector<std::string>{"user 2", "user 4", "alarm 3"}));
    // Performing the alarm event calls the handler directly, so the countdown stays at 5.
    EXPECT_EQ(c->alarm[3], 5);
}

TEST_F(Instances, AlarmWritesStoreTheRoundedValue) {
    Base* p = rt::create<Base>(0, 0);
    const struct {
        // Halves go to the even neighbour: 2.5 gives 2, but 3.5 gives 4.
        double written, stored;
    } cases[] = {{2.5, 2}, {3.5, 4}, {7.4, 7}, {-0.6, -1}, {10, 10}};
    for (const auto& c : cases) {
        p->alarm[0] = c.written;
        EXPECT_EQ(p->alarm[0], c.stored) << c.written;
    }
    // The loop left 10 stored, so the sum is 11.5, which rounds to 12.
    p->alarm[0] += 1.5;
    EXPECT_EQ(p->alarm[0], 12);
    std::vector<std::string> lines;
    rt::debug_set_sink([&](std::string_view l) { lines.emplace_back(l); });
    p->alarm[12] = 3;  // reported, nothing else touched
    // The sink refers to the local lines, so it must be removed before the test returns.
    rt::debug_set_sink(nullptr);
    EXPECT_EQ(lines.size(), 1u);
    // The last alarm still holds -1, the value of one never set, so the write past it did not
    // spill over.
    EXPECT_EQ(p->alarm[11], -1);
}

}  // namespace
}  // namespace world_test

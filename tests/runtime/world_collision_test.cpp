// Collision events: which handlers run, in which order, the solid rule, and the index that
// finds the pairs agreeing with a plain search over every instance.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/world_state.h"
#include "world_fixture.h"

namespace world_test {
namespace {

enum {
    obj_hero = 1,
    obj_enemy_base = 2,
    obj_enemy = 3,
    obj_wall = 4,
    obj_coin = 5,
    obj_subhero = 6
};

struct Named : rt::Instance {
    std::string name;
};

struct Hero : Named {
    std::function<void(Hero&, rt::Instance&)> on_enemy;
    void hit_enemy(Named& other) {
        note(name + " hits " + other.name);
        if (on_enemy) on_enemy(*this, other);
    }
    void hit_coin(Named& other) { note(name + " takes " + other.name); }
    void hit_wall(rt::Instance&) {
        note(name + " bumps at " + std::to_string(static_cast<int>(x)));
        if (stop_at_wall) hspeed = 0;
    }
    bool stop_at_wall = true;
};
struct SubHero : Hero {
    void hit_enemy_own(Named& other) { note(name + " dodges " + other.name); }
};
struct Enemy : Named {
    void hit_hero(Named& other) { note(name + " bites " + other.name); }
};
struct Wall : rt::Instance {};

class Collisions : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Registered in this order on purpose: events go by ascending target, not by this.
        rt::object_register<Hero>({.index = obj_hero, .name = "Hero", .sprite = spr_block16})
            .collision(obj_coin, &Hero::hit_coin)
            .collision(obj_wall, &Hero::hit_wall)
            .collision(obj_enemy_base, &Hero::hit_enemy);
        rt::object_register<SubHero>(
            {.index = obj_subhero, .name = "SubHero", .parent = obj_hero, .sprite = spr_block16})
            .collision(obj_enemy_base, &SubHero::hit_enemy_own);
        rt::object_register<Named>(
            {.index = obj_enemy_base, .name = "EnemyBase", .sprite = spr_block16});
        rt::object_register<Enemy>(
            {.index = obj_enemy, .name = "Enemy", .parent = obj_enemy_base, .sprite = spr_block16})
            .collision(obj_hero, &Enemy::hit_hero);
        rt::object_register<Named>({.index = obj_coin, .name = "Coin", .sprite = spr_ball8});
        rt::object_register<Wall>(
            {.index = obj_wall, .name = "Wall", .solid = true, .sprite = spr_block16});
        enter_empty_room(480, 320);
    }
    template <class T = Named>
    T* make(int obj, const std::string& name, double x, double y) {
        auto* p = static_cast<T*>(rt::instance_get(rt::instance_create(x, y, obj)));
        p->name = name;
        return p;
    }
    std::vector<std::string> collision_log() {
        log().clear();
        step();
        return log();
    }
};

TEST_F(Collisions, BothSidesRunByTargetIndexThenOthersInCreationOrder) {
    make<Hero>(obj_hero, "hero", 0, 0);
    make(obj_coin, "coin", 4, 4);
    make(obj_enemy, "e1", 8, 0);
    make(obj_enemy_base, "plain", 0, 8);  // the parent object itself matches too
    make(obj_enemy, "far", 100, 0);
    EXPECT_EQ(collision_log(), (std::vector<std::string>{"hero hits e1", "hero hits plain",
                                                         "hero takes coin", "e1 bites hero"}));
}

TEST_F(Collisions, AChildInheritsHandlersAndItsOwnReplacesTheParents) {
    make<SubHero>(obj_subhero, "sub", 0, 0);
    make(obj_coin, "coin", 4, 4);
    make(obj_enemy, "e1", 8, 0);
    EXPECT_EQ(collision_log(),
              (std::vector<std::string>{"sub dodges e1", "sub takes coin", "e1 bites sub"}));
}

TEST_F(Collisions, EachPairIsTestedAtItsTurnAndSelfStopsWhenDestroyed) {
    Hero* hero = make<Hero>(obj_hero, "hero", 0, 0);
    make(obj_enemy, "e1", 8, 0);
    Named* e2 = make(obj_enemy, "e2", 0, 8);
    Named* late = make(obj_enemy, "late", 200, 200);  // moved in by the first event
    hero->on_enemy = [&](Hero&, rt::Instance& other) {
        if (static_cast<Named&>(other).name != "e1") return;
        e2->x = 300;  // no longer meets: no event
        late->x = 4;
        late->y = 4;
        make(obj_coin, "new coin", 2, 2);  // created in the stage: met by the coin handler
    };
    EXPECT_EQ(collision_log(),
              (std::vector<std::string>{"hero hits e1", "hero hits late", "hero takes new coin",
                                        "e1 bites hero", "late bites hero"}));

    hero->on_enemy = [](Hero& self, rt::Instance&) { self.instance_destroy(); };
    e2->x = 0;
    EXPECT_EQ(collision_log(), std::vector<std::string>{"hero hits e1"});
}

// A box that changes by a pixel or two stays in the cells it covered: what an instance whose
// turn comes later meets then must count all the same, whichever of the two changed.
TEST_F(Collisions, AChangeWithinACellCountsForTheTurnsAfterIt) {
    const struct {
        const char* what;
        std::function<void(Hero& late, rt::Instance& coin)> change;
        std::vector<std::string> log;
    } cases[] = {
        {"nothing", [](Hero&, rt::Instance&) {}, {"first hits enemy", "enemy bites first"}},
        {"the coin moved onto the late hero",
         [](Hero&, rt::Instance& coin) { coin.x = 102; },
         {"first hits enemy", "enemy bites first", "late takes coin"}},
        {"the late hero grown onto the coin",
         [](Hero& late, rt::Instance&) { late.image_xscale = 0.75; },
         {"first hits enemy", "enemy bites first", "late takes coin"}},
    };
    for (const auto& c : cases) {
        SetUp();
        Hero* first = make<Hero>(obj_hero, "first", 200, 200);
        make(obj_enemy, "enemy", 208, 200);
        // In the cell from (96, 96) to (111, 111), apart: the hero 4 pixels wide, the coin at
        // 104 to 111.
        Hero* late = make<Hero>(obj_hero, "late", 96, 96);
        late->image_xscale = 0.25;
        Named* coin = make(obj_coin, "coin", 108, 100);
        first->on_enemy = [&c, late, coin](Hero&, rt::Instance&) { c.change(*late, *coin); };
        EXPECT_EQ(collision_log(), c.log) << c.what;
        TearDown();
    }
}

// A handler added by an event counts for every instance whose turn comes after it, in the
// same stage, even for an object that had none.
TEST_F(Collisions, AHandlerAddedByAnEventCountsFromTheNextTurnOn) {
    Hero* hero = make<Hero>(obj_hero, "hero", 0, 0);
    make(obj_enemy, "e1", 8, 0);
    make(obj_coin, "coin", 4, 4);
    // A step first, in which the coin's object is seen to have no handlers.
    EXPECT_EQ(collision_log(),
              (std::vector<std::string>{"hero hits e1", "hero takes coin", "e1 bites hero"}));
    hero->on_enemy = [](Hero&, rt::Instance&) {
        rt::object_add_collision(obj_coin, obj_hero, [](rt::Instance& self, rt::Instance&) {
            note(static_cast<Named&>(self).name + " rolls under hero");
        });
    };
    EXPECT_EQ(collision_log(),
              (std::vector<std::string>{"hero hits e1", "hero takes coin", "e1 bites hero",
                                        "coin rolls under hero"}));
}

TEST_F(Collisions, ASolidOtherPutsSelfBackAroundTheEvent) {
    rt::instance_create(100, 0, obj_wall);
    Hero* h = make<Hero>(obj_hero, "hero", 80, 0);
    h->hspeed = 6;  // 86: meets the wall
    EXPECT_EQ(collision_log(), std::vector<std::string>{"hero bumps at 80"});
    EXPECT_EQ(h->x, 80);  // moved again by its new speed, 0
    h->stop_at_wall = false;
    h->hspeed = 6;
    EXPECT_EQ(collision_log(), std::vector<std::string>{"hero bumps at 80"});
    EXPECT_EQ(h->x, 80);  // moved again into the wall: put back once more
    h->hspeed = 2;
    EXPECT_TRUE(collision_log().empty());
    EXPECT_EQ(h->x, 82);
}

TEST_F(Collisions, AnInstanceWithoutASpriteOrMaskMeetsNothing) {
    make(obj_enemy, "enemy", 0, 0);
    make(obj_coin, "coin", 8, 8);
    Hero* ghost = make<Hero>(obj_hero, "ghost", 4, 4);
    ghost->sprite_index = -1;  // its point (4, 4) lies inside both
    EXPECT_FALSE(ghost->place_meeting(4, 4, obj_enemy_base));
    EXPECT_EQ(collision_log(), std::vector<std::string>{});
    ghost->sprite_index = spr_block16;
    EXPECT_EQ(collision_log(), (std::vector<std::string>{"enemy bites ghost", "ghost hits enemy",
                                                         "ghost takes coin"}));
}

// The grid must find exactly what a search over every instance finds.
struct Prop : rt::Instance {
    void meet(Prop& other);
};
// The pairs the collision stage ran, in the order it ran them.
std::vector<std::pair<int, int>>& met_pairs() {
    static std::vector<std::pair<int, int>> pairs;
    return pairs;
}
void Prop::meet(Prop& other) {
    met_pairs().emplace_back(id(), other.id());
}

// Half the props are made while the room begins, the rest later; a third of them are solid.
// Then some move (some there and back), grow, change, die, are deactivated and come back, and
// at last all but one are frozen, changed while frozen and woken. The
// questions that only ask whether there is one (place_meeting, place_free, place_empty) must
// agree too, with an object, with everything and with one instance, and each step's collision
// stage must run exactly the pairs that meet. The same again in a room four times as wide and
// high with the props as far apart, where few cells hold two props or more and the stage
// settles what each meets in another way.
TEST_F(Collisions, TheIndexAgreesWithAPlainSearch) {
    rt::object_register<Prop>({.index = 10, .name = "Prop", .sprite = spr_ball8})
        .collision(10, &Prop::meet);
    std::uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    std::vector<int> ids;
    int spread = 1;  // how far apart the props lie
    auto scatter = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Prop* p = rt::create<Prop>((next(640) - 80) * spread, (next(480) - 80) * spread);
            if (next(4) == 0) p->image_xscale = 0.5 + next(40);  // long ones span many cells
            if (next(5) == 0) p->image_angle = next(360);
            if (next(6) == 0) p->sprite_index = -1;  // no mask: meets nothing
            p->solid = p->id() % 3 == 0;
            ids.push_back(p->id());
        }
    };
    rt::room_code_register("scatter_props", [&] { scatter(150); });
    for (int room = 1; room <= 2; ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        spread = room == 1 ? 1 : 4;
        ids.clear();
        rt::Room props;
        props.index = room;
        props.name = "rm_props" + std::to_string(room);
        props.width = 480 * spread;
        props.height = 320 * spread;
        props.code = "scatter_props";
        rt::room_add(props);
        rt::room_goto(room);
        step();
        ASSERT_EQ(rt::room(), room);
        scatter(150);

        Prop* probe = rt::create<Prop>(0, 0);
        // The oldest prop the probe meets at (px, py): a solid one when asked, only `one` when
        // given.
        auto plain = [&](double px, double py, bool solid_only = false, int one = rt::noone) {
            probe->x = px;
            probe->y = py;
            for (int id : ids) {
                rt::Instance* p = rt::instance_get(id);
                if (!p || p->sprite_index < 0) continue;
                if ((solid_only && !p->solid) || (one != rt::noone && id != one)) continue;
                if (p->bbox_left() <= probe->bbox_right() &&
                    probe->bbox_left() <= p->bbox_right() &&
                    p->bbox_top() <= probe->bbox_bottom() &&
                    probe->bbox_top() <= p->bbox_bottom()) {
                    return id;  // the oldest, as ids are in creation order
                }
            }
            return static_cast<int>(rt::noone);
        };
        // The boxes the plain search reads are those worked out from each prop's position,
        // mask and scales (the turned ones aside), whatever copy of them the index keeps.
        auto boxes_as_worked_out = [&](const std::string& when) {
            std::vector<int> everyone = ids;
            everyone.push_back(probe->id());
            for (int id : everyone) {
                rt::Instance* p = rt::instance_get(id);
                if (!p || p->image_angle != 0) continue;
                int box[4];
                if (p->sprite_index < 0) {
                    box[0] = box[2] = static_cast<int>(rt::floor(p->x));
                    box[1] = box[3] = static_cast<int>(rt::floor(p->y));
                } else {
                    // spr_ball8: 8 x 8 about its origin at 4, 4; the scales are above 0.
                    const double sx = p->image_xscale, sy = p->image_yscale;
                    box[0] = static_cast<int>(rt::round(p->x - 4 * sx));
                    box[1] = static_cast<int>(rt::round(p->y - 4 * sy));
                    box[2] = static_cast<int>(rt::round(p->x + 4 * sx)) - 1;
                    box[3] = static_cast<int>(rt::round(p->y + 4 * sy)) - 1;
                }
                ASSERT_EQ(p->bbox_left(), box[0]) << when << ", instance " << id;
                ASSERT_EQ(p->bbox_top(), box[1]) << when << ", instance " << id;
                ASSERT_EQ(p->bbox_right(), box[2]) << when << ", instance " << id;
                ASSERT_EQ(p->bbox_bottom(), box[3]) << when << ", instance " << id;
            }
        };
        auto agree = [&](const std::string& when) {
            boxes_as_worked_out(when);
            for (int q = 0; q < 300; ++q) {
                const double px = (next(700) - 100) * spread + 0.5 * next(2);
                const double py = (next(520) - 100) * spread;
                const int expected = plain(px, py);
                ASSERT_EQ(probe->instance_place(px, py, 10), expected)
                    << when << " at " << px << "," << py;
                ASSERT_EQ(probe->place_meeting(px, py, 10), expected != rt::noone);
                ASSERT_EQ(probe->place_empty(px, py), expected == rt::noone);
                ASSERT_EQ(probe->place_free(px, py), plain(px, py, true) == rt::noone);
                const int one = ids[static_cast<size_t>(next(static_cast<int>(ids.size())))];
                ASSERT_EQ(probe->place_meeting(px, py, one), plain(px, py, false, one) == one);
            }
        };
        // The collision stage runs every pair that meets, self by self and each self's others
        // in creation order (the props stand still: a solid other puts nothing back). The probe
        // came last.
        auto pairs_that_meet = [&] {
            std::vector<int> everyone = ids;
            everyone.push_back(probe->id());
            std::vector<std::pair<int, int>> pairs;
            for (int a : everyone) {
                rt::Instance* pa = rt::instance_get(a);
                if (!pa || pa->sprite_index < 0) continue;
                for (int b : everyone) {
                    rt::Instance* pb = rt::instance_get(b);
                    if (b == a || !pb || pb->sprite_index < 0) continue;
                    if (pb->bbox_left() <= pa->bbox_right() &&
                        pa->bbox_left() <= pb->bbox_right() &&
                        pb->bbox_top() <= pa->bbox_bottom() &&
                        pa->bbox_top() <= pb->bbox_bottom()) {
                        pairs.emplace_back(a, b);
                    }
                }
            }
            return pairs;
        };
        for (int round = 0; round < 5; ++round) {
            agree("round " + std::to_string(round));
            for (int id : ids) {
                rt::Instance* p = rt::instance_get(id);
                if (!p) continue;
                if (next(3) == 0) p->x = p->x + (next(100) - 50) * spread;
                if (next(9) == 0) {
                    p->y = p->y + 30;
                    probe->place_meeting(0, 0, 10);  // seen away from home
                    p->y = p->y - 30;
                }
                if (next(7) == 0) p->image_yscale = 1 + next(5);
                if (next(50) == 0) rt::instance_destroy(id);
                if (next(40) == 0) p->instance_change(10, false);
            }
            for (int k = 0; k < 150; k += 10) {
                if (round == 2) rt::instance_deactivate_object(ids[k]);
                if (round == 3) rt::instance_activate_object(ids[k]);
            }
            agree("round " + std::to_string(round) + " before the sweep");
            met_pairs().clear();
            const std::vector<std::pair<int, int>> expected = pairs_that_meet();
            step();
            ASSERT_EQ(met_pairs(), expected) << "round " << round;
        }
        // Frozen as the lock-step flow freezes the game between two frames: every prop but the
        // probe is deactivated at once, and some are moved, grown or given a mask while frozen.
        // Nothing frozen is met or collides; woken, each is met where it is then.
        std::vector<rt::Instance*> sleepers;
        for (int id : ids) {
            if (rt::Instance* p = rt::instance_get(id)) sleepers.push_back(p);
        }
        rt::instance_deactivate_all(probe);
        for (rt::Instance* p : sleepers) {
            if (next(3) == 0) p->x = p->x + (next(100) - 50) * spread;
            if (next(7) == 0) p->image_yscale = 1 + next(5);
            if (next(6) == 0) p->sprite_index = p->sprite_index < 0 ? spr_ball8 : -1;
        }
        agree("frozen");
        met_pairs().clear();
        step();
        ASSERT_TRUE(met_pairs().empty());
        agree("frozen, after a step");
        rt::instance_activate_all();
        agree("woken");
        const std::vector<std::pair<int, int>> expected = pairs_that_meet();
        step();
        ASSERT_EQ(met_pairs(), expected) << "woken";
    }
    rt::room_code_register("scatter_props", [] {});
}

// The collision stage against a plain one written here from its rules, while the events move,
// destroy, create, change, hide and deactivate instances, and add a handler, in the middle of
// the stage. Each scene is built twice from one seed: a real step runs it once, the plain
// stage the other time, and the two must run the same pairs in the same order and leave every
// instance in the same place. A sparse room (pairs apart, the cells that hold two or more
// few) and a crowded one are settled in different ways inside the stage.
enum { obj_walker = 20, obj_block = 21 };

struct Script {
    std::uint32_t seed = 1;
    std::vector<int> ids;  // the instances made with the room, for the events to pick from
    // The pairs run, by ids counted from the room's first instance (ids go on across a reset).
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::vector<int>> targets;  // by object: its handlers' targets, ascending
    int next(int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    }
};
Script& script() {
    static Script s;
    return s;
}
void act(rt::Instance& self, rt::Instance& other);
struct Walker : rt::Instance {
    void meet(rt::Instance& other) { act(*this, other); }
};
struct Block : rt::Instance {
    void meet(rt::Instance& other) { act(*this, other); }
};

void act(rt::Instance& self, rt::Instance& other) {
    Script& s = script();
    s.pairs.emplace_back(self.id() - s.ids[0], other.id() - s.ids[0]);
    const int third_id = s.ids[static_cast<size_t>(s.next(static_cast<int>(s.ids.size())))];
    rt::Instance* third = rt::instance_get(third_id);
    switch (s.next(16)) {
        case 0:
            other.x = other.x + 200 + s.next(100);
            break;  // away from everyone here
        case 1:     // onto self, so that later turns meet it here
            other.x = self.x + s.next(7) - 3;
            other.y = self.y + s.next(7) - 3;
            break;
        case 2:
            self.x = self.x + s.next(13) - 6;
            self.y = self.y + s.next(13) - 6;
            break;
        case 3:
            other.instance_destroy();
            break;
        case 4:
            rt::instance_create(self.x + s.next(9) - 4, self.y, obj_walker);
            break;
        case 5:
            other.instance_change(other.object_index() == obj_walker ? obj_block : obj_walker,
                                  false);
            break;
        case 6:
            rt::instance_deactivate_object(other.id());
            break;
        case 7:
            other.sprite_index = other.sprite_index < 0 ? spr_ball8 : -1;
            break;
        case 8:  // someone from elsewhere comes over
            if (third) {
                third->x = self.x + s.next(5);
                third->y = self.y - s.next(5);
            }
            break;
        case 9:
            if (third) third->x = third->x - 150;
            break;
        case 10:
            rt::instance_activate_object(third_id);
            break;
        case 11:
            other.image_xscale = 1 + s.next(4);
            break;
        case 12:
            // Blocks come to handle blocks, once: the handler tables change mid-stage.
            if (s.targets[obj_block].size() == 1) {
                rt::object_add_collision(obj_block, obj_block,
                                         [](rt::Instance& a, rt::Instance& b) { act(a, b); });
                s.targets[obj_block].push_back(obj_block);
            }
            break;
        case 13:
            self.instance_change(self.object_index() == obj_walker ? obj_block : obj_walker, false);
            break;
        default:
            break;  // nothing changes
    }
}

struct Scene {
    const char* name;
    int width, height, pairs, singles;
    double xscale, yscale;  // of the instances anywhere
};

// The scene, in a world made anew; the events' script starts from seed.
void build(const Scene& scene, std::uint32_t seed) {
    rt::world_reset();
    rt::objects_clear();
    rt::rooms_clear();
    rt::object_register<Walker>({.index = obj_walker, .name = "Walker", .sprite = spr_ball8})
        .collision(obj_block, &Walker::meet)
        .collision(obj_walker, &Walker::meet);
    rt::object_register<Block>({.index = obj_block, .name = "Block", .sprite = spr_ball8})
        .collision(obj_walker, &Block::meet);
    enter_empty_room(scene.width, scene.height);
    Script& s = script();
    s = Script{};
    s.seed = seed;
    s.targets.assign(obj_block + 1, {});
    s.targets[obj_walker] = {obj_walker, obj_block};
    s.targets[obj_block] = {obj_walker};
    auto make = [&](double x, double y) {
        rt::Instance* p =
            rt::instance_get(rt::instance_create(x, y, s.next(3) == 0 ? obj_block : obj_walker));
        p->solid = s.next(4) == 0;
        s.ids.push_back(p->id());
        return p;
    };
    // Pairs that meet, each in a cell of its own, and instances anywhere.
    const int across = scene.width / 32;
    for (int i = 0; i < scene.pairs; ++i) {
        const double x = 32 * (i % across) + 8, y = 32 * (i / across) + 8;
        make(x, y);
        make(x + 3, y + 2);
    }
    for (int i = 0; i < scene.singles; ++i) {
        rt::Instance* p = make(s.next(scene.width), s.next(scene.height));
        p->image_xscale = scene.xscale;
        p->image_yscale = scene.yscale;
    }
}

bool meets(rt::Instance& a, rt::Instance& b) {
    if (a.sprite_index < 0 || b.sprite_index < 0) return false;
    return b.bbox_left() <= a.bbox_right() && a.bbox_left() <= b.bbox_right() &&
           b.bbox_top() <= a.bbox_bottom() && a.bbox_top() <= b.bbox_bottom();
}

// The collision stage by its rules, over every instance at each turn instead of the index.
void plain_stage() {
    std::vector<int> snapshot;
    for (rt::Instance* p : rt::instances_of(rt::all)) {
        p->xprevious = p->x;  // as the step sets it before its Step events
        p->yprevious = p->y;
        snapshot.push_back(p->id());
    }
    Script& s = script();
    for (int id : snapshot) {
        rt::Instance* self = rt::instance_get(id);
        if (!self) continue;
        auto alive = [&] { return rt::instance_get(id) == self; };
        for (size_t h = 0; alive(); ++h) {
            const std::vector<int>& targets = s.targets[static_cast<size_t>(self->object_index())];
            if (h >= targets.size()) break;
            int last = 0;
            while (alive() && self->sprite_index >= 0) {
                rt::Instance* other = nullptr;  // the oldest one after last that meets self now
                for (rt::Instance* o : rt::instances_of(targets[h])) {
                    if (o != self && o->id() > last && meets(*self, *o)) {
                        other = o;
                        break;
                    }
                }
                if (!other) break;
                last = other->id();
                const bool solid = other->solid;
                if (solid) {
                    self->x = self->xprevious;
                    self->y = self->yprevious;
                }
                act(*self, *other);
                if (solid && alive()) {
                    self->x = self->x + self->hspeed;
                    self->y = self->y + self->vspeed;
                    if (!self->place_free(self->x, self->y)) {
                        self->x = self->xprevious;
                        self->y = self->yprevious;
                    }
                }
            }
        }
    }
}

// Where every instance made is after the step, and whether it is still there.
std::vector<std::string> places(int ids_made) {
    std::vector<std::string> out;
    const int first = script().ids[0];
    for (int id = first; id < first + ids_made; ++id) {
        rt::Instance* p = rt::instance_get(id);
        out.push_back(p ? std::to_string(p->object_index()) + "@" + std::to_string(p->x) + "," +
                              std::to_string(p->y)
                        : "-");
    }
    return out;
}

TEST_F(Collisions, TheStageRunsWhatAPlainStageRunsWhileEventsChangeThings) {
    const Scene scenes[] = {
        {"pairs apart in a large room", 1280, 960, 150, 40, 1, 1},
        {"a crowded room", 160, 120, 20, 260, 3, 2},
    };
    for (const Scene& scene : scenes) {
        for (std::uint32_t seed : {7u, 99u, 2024u}) {
            SCOPED_TRACE(std::string(scene.name) + ", seed " + std::to_string(seed));
            build(scene, seed);
            step(2);
            const auto pairs = script().pairs;
            const int made = static_cast<int>(rt::instances_of(rt::all).size()) + 400;
            const auto after = places(made);

            build(scene, seed);
            plain_stage();
            plain_stage();
            ASSERT_GT(pairs.size(), 100u);
            ASSERT_EQ(script().pairs, pairs);
            ASSERT_EQ(places(made), after);
        }
    }
}

// The lock-step flow deactivates every instance but its host between two frames and wakes them
// all for the next: a hundred times a second in a match. Neither does any work in the index,
// which keeps the sleepers where they are and answers as the test above checks.
TEST_F(Collisions, FreezingAndWakingEveryInstanceLeaveTheIndexAlone) {
    Hero* host = make<Hero>(obj_hero, "host", 0, 0);
    std::vector<rt::Instance*> frozen;
    for (int i = 0; i < 40; ++i) frozen.push_back(make(obj_enemy, "e", 12 * i, 40 + 3 * i));
    step();
    const rt::detail::World& w = rt::detail::world();
    auto in_index = [&] {
        int n = 0;
        for (rt::Instance* p : frozen) n += w.grid.holds(rt::detail::st(*p).slot);
        return n;
    };
    ASSERT_EQ(in_index(), 40);
    rt::instance_deactivate_all(host);
    EXPECT_TRUE(w.dirty.empty());
    EXPECT_EQ(in_index(), 40);
    EXPECT_EQ(host->instance_place(12, 40, obj_enemy), rt::noone);
    rt::instance_activate_all();
    EXPECT_TRUE(w.dirty.empty());
    EXPECT_EQ(host->instance_place(12, 40, obj_enemy), frozen[0]->id());
}

}  // namespace
}  // namespace world_test

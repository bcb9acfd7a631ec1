// Motion and masks: the coupled speed variables, gravity and friction, boxes, contact and
// bounce moves, landing on a solid floor, Outside Room, wrapping and animation.
#include <gtest/gtest.h>

#include <cmath>

#include "world_fixture.h"

namespace world_test {
namespace {

enum { obj_body = 1, obj_wall = 2, obj_faller = 3, obj_ghost = 4 };

struct Body : rt::Instance {
    int outside = 0, animation_ends = 0;
    bool wrap = false;
    long long ended_at = -1;
    void on_outside_room() override {
        ++outside;
        if (wrap) action_wrap(false, true);
    }
    void on_animation_end() override {
        if (animation_ends++ == 0) ended_at = rt::world_step_count();
    }
};
struct Wall : rt::Instance {};
struct Ghost : rt::Instance {};  // not solid

// Lands on the floor the way the game's bodies do: put back by the solid rule, it closes the
// gap and stops.
struct Faller : rt::Instance {
    int landings = 0;
    void land(Wall&) {
        ++landings;
        move_contact_solid(270, 20);
        vspeed = 0;
    }
};

class Motion : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        rt::object_register<Body>({.index = obj_body, .name = "Body"});
        rt::object_register<Wall>(
            {.index = obj_wall, .name = "Wall", .solid = true, .sprite = spr_block16});
        rt::object_register<Faller>({.index = obj_faller, .name = "Faller", .sprite = spr_block16})
            .collision(obj_wall, &Faller::land);
        rt::object_register<Ghost>({.index = obj_ghost, .name = "Ghost", .sprite = spr_block16});
        enter_empty_room(240, 160);
    }
    Body* body(double x, double y, int sprite = -1) {
        Body* b = rt::create<Body>(x, y);
        b->sprite_index = sprite;
        return b;
    }
};

TEST_F(Motion, GravityRisesThenSlowsExactly) {
    Body* b = body(100, 100);
    b->vspeed = -4.5;
    b->gravity = 0.25;
    step();
    EXPECT_EQ(100 - b->y, 4.25);
    step(16);
    EXPECT_EQ(100 - b->y, 38.25);
    EXPECT_EQ(b->vspeed, -0.25);
    EXPECT_EQ(b->hspeed, 0);
    EXPECT_EQ(b->direction, 90);
}

TEST_F(Motion, SpeedDirectionAndTheComponentsAreOneMotion) {
    Body* b = body(0, 0);
    EXPECT_EQ(b->direction, 0);
    b->hspeed = 3;
    b->vspeed = 4;
    EXPECT_EQ(b->speed, 5);
    EXPECT_TRUE(rt::eq(b->direction, 360 - 53.13010235415598));
    b->direction = 90;
    EXPECT_TRUE(rt::eq(b->hspeed, 0));
    EXPECT_TRUE(rt::eq(b->vspeed, -5));
    b->speed = 0;
    EXPECT_EQ(b->hspeed, 0);
    EXPECT_EQ(b->vspeed, 0);
    EXPECT_EQ(b->direction, 90);  // kept at speed 0
    b->direction = 180;           // at speed 0 only the angle
    EXPECT_EQ(b->hspeed, 0);
    b->speed = 2;
    EXPECT_TRUE(rt::eq(b->hspeed, -2));
    EXPECT_TRUE(rt::eq(b->vspeed, 0));
    b->direction = -90;
    EXPECT_EQ(b->direction, 270);
    b->direction += 180;
    EXPECT_EQ(b->direction, 90);
    b->motion_set(0, 1);
    b->motion_add(90, 1);
    EXPECT_TRUE(rt::eq(b->hspeed, 1));
    EXPECT_TRUE(rt::eq(b->vspeed, -1));
    EXPECT_TRUE(rt::eq(b->direction, 45));
}

TEST_F(Motion, FrictionSlowsToAStopAndKeepsTheDirection) {
    Body* b = body(0, 50);
    b->hspeed = 3;
    b->direction = 30;  // rotates the motion
    b->direction = 0;
    b->friction = 1;
    step(4);
    EXPECT_EQ(b->x, 3);  // 2 + 1 + 0 + 0
    EXPECT_EQ(b->speed, 0);
    EXPECT_EQ(b->direction, 0);
}

TEST_F(Motion, BoxesFollowOriginScaleRotationAndRoundHalvesToEven) {
    const struct {
        int sprite;
        double x, y, xs, ys, angle;
        int l, t, r, b;
    } cases[] = {
        {spr_ball8, 10, 10, 1, 1, 0, 6, 6, 13, 13},
        {spr_ball8, 10, 10, 2, 2, 0, 2, 2, 17, 17},
        {spr_block16, 20, 0, -1, 1, 0, 4, 0, 19, 15},
        {spr_ball8, 10.5, 10, 1, 1, 0, 6, 6, 13, 13},
        {spr_ball8, 11.5, 10, 1, 1, 0, 8, 6, 15, 13},
        {spr_ball8, -2.5, -3.5, 1, 1, 0, -6, -8, 1, -1},  // halves below 0 go to even too
        {spr_ball8, 2e9, -2e9, 1, 1, 0, 1000000000, -1000000000, 999999999, -1000000001},
        {spr_block16, 0, 0, 1, 1, 90, 0, -16, 15, -1},
        {spr_block16, 0, 0, 1, 0.5, 180, -16, -8, -1, -1},
        {-1, 3.7, -0.5, 1, 1, 0, 3, -1, 3, -1},  // no mask: the pixel of (x, y)
    };
    for (const auto& c : cases) {
        Body* b = body(c.x, c.y, c.sprite);
        b->image_xscale = c.xs;
        b->image_yscale = c.ys;
        b->image_angle = c.angle;
        EXPECT_EQ(
            (std::vector<int>{b->bbox_left(), b->bbox_top(), b->bbox_right(), b->bbox_bottom()}),
            (std::vector<int>{c.l, c.t, c.r, c.b}))
            << "sprite " << c.sprite << " at " << c.x << " angle " << c.angle;
    }
}

TEST_F(Motion, PlaceQueriesSeeSolidsAndSharedPixelsOnly) {
    rt::instance_create(32, 32, obj_wall);
    Ghost* g = rt::create<Ghost>(64, 32);
    Body* b = body(0, 0, spr_block16);
    EXPECT_TRUE(b->place_free(16, 32));  // touching edges share no pixel
    EXPECT_FALSE(b->place_free(17, 32));
    EXPECT_FALSE(b->place_free(47, 47));
    EXPECT_TRUE(b->place_free(64, 32));  // not solid
    EXPECT_FALSE(b->place_empty(64, 32));
    EXPECT_TRUE(b->place_meeting(60, 40, obj_ghost));
    EXPECT_EQ(b->instance_place(60, 40, obj_ghost), g->id());
    EXPECT_EQ(rt::collision_point(32, 47.9, obj_wall), rt::instance_find(obj_wall, 0));
    EXPECT_EQ(rt::collision_point(31.9, 40, obj_wall), rt::noone);
    EXPECT_TRUE(rt::position_meeting(70, 40, obj_ghost));
    EXPECT_EQ(rt::collision_rectangle(0, 0, 32, 32, rt::all, b), rt::instance_find(obj_wall, 0));
    EXPECT_EQ(rt::collision_rectangle(0, 0, 31, 31, rt::all, b), rt::noone);
    EXPECT_EQ(b->collision_rectangle(0, 0, 31, 31, rt::all, false, false), b->id());
    b->image_xscale = 0;  // an empty box meets nothing
    EXPECT_TRUE(b->place_empty(40, 40));
    // A point that is not a number lies in no room and meets nothing.
    EXPECT_EQ(rt::collision_point(std::nan(""), 40, rt::all), rt::noone);
    EXPECT_EQ(rt::collision_rectangle(std::nan(""), 0, 40, std::nan(""), rt::all), rt::noone);
}

TEST_F(Motion, ContactMovesStopBeforeTheFirstBlockedSpot) {
    rt::instance_create(100, 0, obj_wall);
    Body* b = body(50, 0, spr_block16);
    b->move_contact_solid(0, 0);  // d <= 0: up to 1000 steps
    EXPECT_EQ(b->x, 84);
    b->x = 50;
    b->move_contact_solid(0, 10.5);  // round(10.5) = 10 steps
    EXPECT_EQ(b->x, 60);
    b->x = 90;  // blocked where it stands: no move
    b->move_contact_solid(180, 5);
    EXPECT_EQ(b->x, 90);
    b->move_outside_solid(180, 0);
    EXPECT_EQ(b->x, 84);
    Ghost* g = rt::create<Ghost>(40, 0);
    b->move_contact_all(180, 0);
    EXPECT_EQ(b->x, 56);
    EXPECT_EQ(g->x, 40);
}

TEST_F(Motion, BounceReversesTheBlockedComponents) {
    rt::instance_create(100, 0, obj_wall);
    Body* b = body(82, 0, spr_block16);
    b->hspeed = 4;
    b->vspeed = 1;
    b->move_bounce_solid(true);
    EXPECT_EQ(b->hspeed, -4);
    EXPECT_EQ(b->vspeed, 1);
    // Only the diagonal spot is blocked: both reverse.
    b->x = 82;
    b->y = -18;
    b->hspeed = 4;
    b->vspeed = 4;
    b->move_bounce_solid(false);
    EXPECT_EQ(b->hspeed, -4);
    EXPECT_EQ(b->vspeed, -4);
}

TEST_F(Motion, AFallingBodyIsPutBackAndLandsFlushOnTheFloor) {
    for (int x = 0; x < 240; x += 16) rt::instance_create(x, 100, obj_wall);
    Faller* f = rt::create<Faller>(8, 60);
    f->gravity = 0.5;
    for (int i = 0; i < 40; ++i) {
        step();
        EXPECT_LE(f->bbox_bottom(), 99) << "inside the floor after step " << i;
    }
    // Flush: its box ends on the row above the floor (84.5 + 16 rounds, half to even, to 100).
    EXPECT_EQ(f->y, 84.5);
    EXPECT_EQ(f->bbox_bottom(), 99);
    EXPECT_GT(f->landings, 1);  // gravity keeps pressing it down; it stays flush
    EXPECT_TRUE(f->place_free(f->x, f->y));
    EXPECT_FALSE(f->place_free(f->x, f->y + 1));
}

TEST_F(Motion, OutsideRoomFiresOnceOnLeavingAndAgainOnlyAfterReEntering) {
    Body* b = body(5, 50, spr_block16);
    b->hspeed = -4;
    step(10);
    EXPECT_EQ(b->outside, 1);
    b->hspeed = 4;
    step(10);
    EXPECT_EQ(b->outside, 1);
    b->hspeed = -8;
    step(10);
    EXPECT_EQ(b->outside, 2);
    Body* point = body(2, 50);  // no sprite: its point
    point->hspeed = -1;
    step(2);
    EXPECT_EQ(point->outside, 0);
    step();
    EXPECT_EQ(point->outside, 1);
    Body* born_outside = body(-50, 50, spr_block16);
    step(5);
    EXPECT_EQ(born_outside->outside, 0);
}

// The room's last column and row are inside it: a box leaves only when none of its pixels
// is left in the room (240 x 160 here).
TEST_F(Motion, ABoxLeavesTheRoomWhenItsLastPixelDoes) {
    struct Case {
        const char* what;
        double x, y;  // of a 16 x 16 block, origin at its top left
        int outside;
    };
    const Case cases[] = {
        {"its right column on the room's first", -15, 50, 0}, {"wholly left of it", -16, 50, 1},
        {"its left column on the room's last", 239, 50, 0},   {"wholly right of it", 240, 50, 1},
        {"its bottom row on the room's first", 100, -15, 0},  {"wholly above it", 100, -16, 1},
        {"its top row on the room's last", 100, 159, 0},      {"wholly below it", 100, 160, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        Body* b = body(100, 50, spr_block16);
        step();
        b->x = c.x;
        b->y = c.y;
        step();
        EXPECT_EQ(b->outside, c.outside) << c.what;
        TearDown();
    }
}

TEST_F(Motion, VerticalWrapComesBackAtTheTopOncePerPass) {
    Body* b = body(100, 140, spr_block16);
    b->wrap = true;
    b->vspeed = 4;
    step(5);  // top reaches 160 in the fifth step
    EXPECT_EQ(b->outside, 1);
    EXPECT_EQ(b->y, -16);
    step(44);  // 176 pixels: the next pass
    EXPECT_EQ(b->outside, 2);
    EXPECT_EQ(b->y, -16);
}

TEST_F(Motion, TenFramesAtATenthEndAfterAHundredSteps) {
    Body* b = body(10, 10, spr_anim10);
    b->image_speed = 0.1;
    step(99);
    EXPECT_EQ(b->animation_ends, 0);
    step();
    EXPECT_EQ(b->animation_ends, 1);
    EXPECT_EQ(b->ended_at, 99);
    EXPECT_LT(b->image_index, 0.1);
    EXPECT_EQ(b->image_number(), 10);
}

TEST_F(Motion, DistanceToObjectIsTheGapBetweenBoxes) {
    Body* b = body(0, 0, spr_block16);
    EXPECT_EQ(b->distance_to_object(obj_ghost), 1000000);
    rt::create<Ghost>(20, 20);
    EXPECT_EQ(b->distance_to_object(obj_ghost), rt::sqrt(5 * 5 + 5 * 5));
    rt::create<Ghost>(19, 0);
    EXPECT_EQ(b->distance_to_object(obj_ghost), 4);
    rt::create<Ghost>(10, 10);
    EXPECT_EQ(b->distance_to_object(obj_ghost), 0);
    EXPECT_EQ(b->distance_to_point(20, 15), 5);
}

}  // namespace
}  // namespace world_test

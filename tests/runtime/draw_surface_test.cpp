// Surfaces: drawing on them in any event, keeping alpha, nesting targets, and cutting a
// sprite out of one with its background removed.
#include "draw_fixture.h"

namespace {

using namespace draw_test;

constexpr int spr = 901;

class DrawSurfaceTest : public DrawTest {
  protected:
    void SetUp() override {
        DrawTest::SetUp();
        rt::sprite_register(spr, make_sprite({{"RR", "RR"}}));
        rt::draw_end_frame();  // surfaces work outside the Draw stage
    }
    void TearDown() override {
        rt::sprite_delete(spr);
        DrawTest::TearDown();
    }
    static rt::Pixel spx(int s, int x, int y) {
        return rt::surface_pixels(s)[static_cast<std::size_t>(y) * rt::surface_get_width(s) + x];
    }
};

TEST_F(DrawSurfaceTest, CreateAndFree) {
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {5000, 4}})
        EXPECT_EQ(rt::surface_create(w, h), -1);
    const int s = rt::surface_create(4, 3);
    ASSERT_GE(s, 0);
    EXPECT_TRUE(rt::surface_exists(s));
    EXPECT_EQ(rt::surface_get_width(s), 4);
    EXPECT_EQ(rt::surface_get_height(s), 3);
    EXPECT_EQ(spx(s, 3, 2), 0u);  // transparent black
    rt::surface_free(s);
    EXPECT_FALSE(rt::surface_exists(s));
    EXPECT_FALSE(rt::surface_set_target(s));
    EXPECT_FALSE(rt::surface_reset_target());
    EXPECT_EQ(rt::surface_create(2, 2), s);  // the freed handle is reused
}

TEST_F(DrawSurfaceTest, DrawsOutsideTheDrawStageAndKeepsAlpha) {
    const int s = rt::surface_create(4, 4);
    ASSERT_TRUE(rt::surface_set_target(s));
    rt::draw_clear_alpha(rt::c_black, 0);
    rt::draw_sprite(spr, 0, 1, 1);
    rt::draw_set_colour(rt::c_white);
    rt::draw_set_alpha(0.5);
    rt::draw_point(0, 0);  // half white on transparent keeps its colour
    rt::draw_point(1, 1);  // half white over opaque red
    EXPECT_TRUE(rt::surface_reset_target());
    EXPECT_EQ(spx(s, 0, 0), rgba(255, 255, 255, 128));
    EXPECT_EQ(spx(s, 1, 1), rgba(255, 128, 128, 255));
    EXPECT_EQ(spx(s, 2, 2), R);
    EXPECT_EQ(spx(s, 3, 3), 0u);
    // Nothing reached the screen.
    EXPECT_EQ(at(1, 1), black);
    // Rasterising off spares surfaces: pictures made on them become sprites that collide.
    rt::renderer_set_rasterize(false);
    rt::surface_set_target(s);
    rt::draw_clear(rt::c_white);
    rt::surface_reset_target();
    rt::renderer_set_rasterize(true);
    EXPECT_EQ(spx(s, 3, 3), W);
}

TEST_F(DrawSurfaceTest, TargetsNestAndFreeingFallsBack) {
    const int a = rt::surface_create(2, 2), b = rt::surface_create(2, 2);
    rt::surface_set_target(a);
    rt::surface_set_target(b);
    rt::draw_clear(rt::c_red);
    rt::surface_reset_target();
    rt::draw_clear(rt::c_white);  // back on a
    EXPECT_EQ(spx(b, 0, 0), R);
    EXPECT_EQ(spx(a, 0, 0), W);
    rt::surface_free(a);  // the target goes away: drawing returns to the screen
    rt::draw_begin_room(0, 0);
    rt::draw_set_colour(rt::c_red);
    rt::draw_point(0, 0);
    EXPECT_EQ(at(0, 0), R);
    // A new frame starts on the screen even if a target was left set.
    rt::surface_set_target(b);
    rt::draw_begin_room(0, 0);
    rt::draw_point(1, 0);
    EXPECT_EQ(at(1, 0), R);
}

TEST_F(DrawSurfaceTest, SpriteFromSurfaceRemovesTheBottomLeftColour) {
    // The cut of a corpse: clear to the key colour, draw the picture, take a sprite.
    const int s = rt::surface_create(6, 6);
    rt::surface_set_target(s);
    rt::draw_clear(rt::c_yellow);
    rt::draw_sprite(spr, 0, 2, 1);
    rt::surface_reset_target();
    const int cut = rt::sprite_create_from_surface(s, 0, 0, 6, 6, true, true, 3, 3);
    ASSERT_GE(cut, 0);
    const rt::Sprite* sp = rt::sprite_get(cut);
    ASSERT_NE(sp, nullptr);
    EXPECT_TRUE(sp->runtime_made);
    EXPECT_EQ(sp->width, 6);
    EXPECT_EQ(sp->xorigin, 3);
    EXPECT_EQ(sp->yorigin, 3);
    EXPECT_EQ((std::vector<int>{sp->bbox_left, sp->bbox_top, sp->bbox_right, sp->bbox_bottom}),
              (std::vector<int>{2, 1, 3, 2}));
    // Drawn back with its origin at (10, 10): only the red square shows.
    rt::draw_begin_room(0, 0);
    rt::draw_sprite(cut, 0, 10, 10);
    EXPECT_EQ(grab(8, 7, 11, 10), (std::vector<std::string>{"....", ".RR.", ".RR.", "...."}));
    rt::sprite_delete(cut);
    EXPECT_FALSE(rt::sprite_exists(cut));

    // Without removal the key colour stays; a rectangle reaching past the surface is
    // transparent there (and the bottom-left of that rectangle is outside, so nothing else goes).
    const int keep = rt::sprite_create_from_surface(s, 4, 4, 4, 4, false, false, 0, 0);
    EXPECT_EQ(rt::sprite_get(keep)->frames[0][0], rgba(255, 255, 0));
    EXPECT_EQ(rt::sprite_get(keep)->frames[0][3], 0u);
    const int outside = rt::sprite_create_from_surface(s, 4, 4, 4, 4, true, false, 0, 0);
    EXPECT_EQ(rt::sprite_get(outside)->frames[0][0], rgba(255, 255, 0));
    rt::sprite_delete(keep);
    rt::sprite_delete(outside);
    EXPECT_EQ(rt::sprite_create_from_surface(s, 0, 0, 0, 5, true, false, 0, 0), -1);
    EXPECT_EQ(rt::sprite_create_from_surface(-3, 0, 0, 5, 5, true, false, 0, 0), -1);
}

TEST_F(DrawSurfaceTest, DrawSurfaceOntoTheScreen) {
    const int s = rt::surface_create(2, 1);
    rt::surface_set_target(s);
    rt::draw_clear_alpha(rt::c_black, 0);
    rt::draw_set_colour(rt::c_red);
    rt::draw_point(1, 0);
    rt::surface_reset_target();
    rt::draw_begin_room(5, 0);
    rt::draw_surface(s, 10, 3);
    EXPECT_EQ(at(5, 3), black);
    EXPECT_EQ(at(6, 3), R);
}

}  // namespace

// Sprites into the framebuffer: placement, frames, mirroring, rotation, scale, colour blend,
// alpha, additive blending, clipping, the view offset and the GUI layer.
#include <cmath>
#include <limits>

#include "draw_fixture.h"

namespace {

using namespace draw_test;

constexpr int spr = 900;  // far above the bundled sprites

// Gives each test a fresh 3 by 2 sprite with its origin at the top left: red, green, blue above,
// then white and two transparent pixels. No two opaque pixels share a colour, so a turn or a
// mirror can be read off the result. Tests may register another picture under the same id;
// TearDown deletes whichever is there.
class DrawSpriteTest : public DrawTest {
  protected:
    void SetUp() override {
        DrawTest::SetUp();
        rt::sprite_register(spr, make_sprite({{"RGB", "W.."}}));
    }
    void TearDown() override {
        rt::sprite_delete(spr);
        DrawTest::TearDown();
    }
    static void set_origin(int xo, int yo) {
        // Works on a copy and registers it again under the same id, so the pixels stay and only
        // the origin changes.
        rt::Sprite s = *rt::sprite_get(spr);
        s.xorigin = xo;
        s.yorigin = yo;
        rt::sprite_register(spr, s);
    }
};

using Rows = std::vector<std::string>;

TEST_F(DrawSpriteTest, PlacesTheOriginAtThePosition) {
    set_origin(1, 0);
    // Origin 1 puts the left column at 5 - 1 = 4, one pixel inside the grabbed area.
    rt::draw_sprite(spr, 0, 5, 4);
    EXPECT_EQ(grab(3, 3, 7, 5), (Rows{
                                    ".....",
                                    ".RGB.",
                                    ".W...",
                                }));
}

TEST_F(DrawSpriteTest, FrameIsFlooredAndWrapped) {
    rt::sprite_register(spr, make_sprite({{"R"}, {"G"}, {"B"}}));
    const struct {
        double subimg;
        rt::Pixel want;
    } cases[] = {
        {0, R},  {1.9, G},  {2, B},  {3, R},  {7.2, G},
        {-1, B}, {-0.5, B}, {-3, R}, {-4, B}, {std::numeric_limits<double>::quiet_NaN(), R},
    };
    // The frame is the floor of subimg, wrapped into the three frames. -0.5 floors to -1 and wraps
    // to 2, blue, where cutting off the fraction would give red; 7.2 becomes 7, then 1. NaN falls
    // back to frame 0. No clearing is needed, as each frame is opaque and covers the pixel.
    for (const auto& c : cases) {
        rt::draw_sprite(spr, c.subimg, 0, 0);
        EXPECT_EQ(at(0, 0), c.want) << "subimg " << c.subimg;
    }
}

TEST_F(DrawSpriteTest, MirroredAndFlipped) {
    // Mirrored with origin 0 the picture lies left of x, and its columns run backwards.
    rt::draw_sprite_ext(spr, 0, 10, 10, -1, 1, 0, rt::c_white, 1);
    // The picture spans x = 7 to 9 and pixel 10 stays empty: mirroring swaps the side of the
    // origin on which the columns lie.
    EXPECT_EQ(grab(6, 10, 10, 11), (Rows{".BGR.", "...W."}));
    rt::draw_clear(rt::c_black);
    rt::draw_sprite_ext(spr, 0, 10, 10, 1, -1, 0, rt::c_white, 1);
    EXPECT_EQ(grab(10, 8, 12, 10), (Rows{"W..", "RGB", "..."}));
    // A centred origin mirrors in place.
    rt::sprite_register(spr, make_sprite({{"RGBW"}}, 2, 0));
    rt::draw_clear(rt::c_black);
    // Two columns lie on either side of the origin, so the picture covers 8 to 11 mirrored or not.
    rt::draw_sprite_ext(spr, 0, 10, 0, -1, 1, 0, rt::c_white, 1);
    EXPECT_EQ(grab(8, 0, 11, 0), (Rows{"WBGR"}));
}

TEST_F(DrawSpriteTest, RotatedCounterClockwise) {
    // The angle turns the picture's x axis to point up the screen. Red, green and blue climb from
    // (10, 9) to (10, 7), and white, which was below red, ends up to its right at (11, 9).
    rt::draw_sprite_ext(spr, 0, 10, 10, 1, 1, 90, rt::c_white, 1);
    EXPECT_EQ(grab(10, 7, 11, 10), (Rows{"B.", "G.", "RW", ".."}));
    rt::draw_clear(rt::c_black);
    rt::draw_sprite_ext(spr, 0, 10, 10, 1, 1, 180, rt::c_white, 1);
    EXPECT_EQ(grab(7, 8, 10, 10), (Rows{"..W.", "BGR.", "...."}));
    rt::draw_clear(rt::c_black);
    rt::draw_sprite_ext(spr, 0, 10, 10, 1, 1, -90, rt::c_white, 1);
    EXPECT_EQ(grab(8, 10, 10, 12), (Rows{"WR.", ".G.", ".B."}));
    // A whole turn is no turn.
    rt::draw_clear(rt::c_black);
    rt::draw_sprite_ext(spr, 0, 10, 10, 1, 1, 720, rt::c_white, 1);
    EXPECT_EQ(grab(10, 10, 12, 11), (Rows{"RGB", "W.."}));
}

TEST_F(DrawSpriteTest, ScaledByNearestPixel) {
    rt::draw_sprite_ext(spr, 0, 4, 4, 2, 2, 0, rt::c_white, 1);
    EXPECT_EQ(grab(4, 4, 10, 8), (Rows{"RRGGBB.", "RRGGBB.", "WW.....", "WW.....", "......."}));
    rt::draw_clear(rt::c_black);
    // Three columns at twice the width cover 4 to 9, left of the origin at 10. White was at the
    // left, so it ends up at 8 and 9.
    rt::draw_sprite_ext(spr, 0, 10, 4, -2, 1, 0, rt::c_white, 1);
    EXPECT_EQ(grab(4, 4, 10, 5), (Rows{"BBGGRR.", "....WW."}));
}

TEST_F(DrawSpriteTest, PixelCentresDecideCoverage) {
    rt::sprite_register(spr, make_sprite({{"W"}}));
    // A pixel is drawn when its centre lies from x up to, but not including, x + scale. At 10.5
    // with scale 1 that is 10.5 up to 11.5, so pixel 10 is in and 11 is out. At 10 with scale 1.5
    // the end falls on 11.5 and again leaves out 11, while 1.6 takes it in. A last below first
    // means no pixel at all.
    const struct {
        double x, scale;
        int first, last;
    } cases[] = {
        {10.5, 1, 10, 10}, {10.4, 1, 10, 10}, {10.6, 1, 11, 11},  // whole-pixel path
        {10.5, 2, 10, 11}, {10.6, 2, 11, 12}, {10.4, 2, 10, 11},  // scaled path
        {10, 1.5, 10, 10}, {10, 1.6, 10, 11}, {10, 0.4, 10, 9},   // 0.4 px covers no centre
    };
    for (const auto& c : cases) {
        rt::draw_clear(rt::c_black);
        rt::draw_sprite_ext(spr, 0, c.x, 0, c.scale, 1, 0, rt::c_white, 1);
        for (int x = 8; x <= 14; ++x) {
            EXPECT_EQ(at(x, 0) == W, x >= c.first && x <= c.last)
                << "x " << c.x << " scale " << c.scale << " px " << x;
        }
    }
}

TEST_F(DrawSpriteTest, HalfTurnMatchesMirroringBothWays) {
    // The half turn goes through the general path, the double mirror through the whole-pixel
    // one; the pixel-centre rule makes them agree at every position.
    set_origin(1, 1);
    // The halves are the hard positions: pixel centres then lie exactly on the picture's edges,
    // and two paths that settled such ties differently would be a row or a column apart.
    for (double x : {10.0, 10.25, 10.5, 10.75}) {
        for (double y : {5.0, 5.5, 5.7}) {
            rt::draw_clear(rt::c_black);
            rt::draw_sprite_ext(spr, 0, x, y, 1, 1, 180, rt::c_white, 1);
            const auto turned = grab(5, 0, 15, 10);
            rt::draw_clear(rt::c_black);
            rt::draw_sprite_ext(spr, 0, x, y, -1, -1, 0, rt::c_white, 1);
            EXPECT_EQ(grab(5, 0, 15, 10), turned) << x << "," << y;
        }
    }
}

TEST_F(DrawSpriteTest, ColourMultipliesAndKeepsTheShape) {
    // Channels multiply, so green and blue turn black and white turns red. On a black screen those
    // drawn black pixels read as '.', the same as untouched ones, which is why the silhouette
    // check below clears to white first.
    rt::draw_sprite_ext(spr, 0, 0, 0, 1, 1, 0, rt::c_red, 1);
    EXPECT_EQ(grab(0, 0, 2, 1), (Rows{"R..", "R.."}));
    rt::draw_sprite_ext(spr, 0, 0, 2, 1, 1, 0, rt::make_colour_rgb(128, 0, 64), 1);
    EXPECT_EQ(at(0, 2), rgba(128, 0, 0));
    EXPECT_EQ(at(0, 3), rgba(128, 0, 64));
    // Black makes a silhouette: transparent pixels stay transparent.
    rt::draw_clear(rt::c_white);
    rt::draw_sprite_ext(spr, 0, 0, 0, 1, 1, 0, rt::c_black, 1);
    EXPECT_EQ(grab(0, 0, 2, 1), (Rows{"...", ".WW"}));
}

TEST_F(DrawSpriteTest, AlphaBlendsOverTheBackground) {
    rt::draw_clear(rt::c_red);
    rt::draw_sprite_ext(spr, 0, 0, 0, 1, 1, 0, rt::c_white, 0.5);
    // Alpha 0.5 acts as 128 of 255, leaving 127 for the red behind it.
    EXPECT_EQ(at(1, 0), rgba(127, 128, 0));  // green at half over red
    EXPECT_EQ(at(1, 1), R);                  // transparent stays
    // Alpha is clamped: above 1 is opaque, below 0 draws nothing.
    rt::draw_sprite_ext(spr, 0, 0, 0, 1, 1, 0, rt::c_white, 5);
    EXPECT_EQ(at(1, 0), G);
    rt::draw_sprite_ext(spr, 0, 0, 2, 1, 1, 0, rt::c_white, -1);
    EXPECT_EQ(at(1, 2), R);
    // The sprite's own alpha multiplies.
    rt::sprite_register(spr, make_sprite({{"h"}}, 0, 0, {{'h', rgba(255, 255, 255, 128)}}));
    rt::draw_clear(rt::c_black);
    // The two alphas multiply: about half of a half leaves a quarter of white, 64.
    rt::draw_sprite_ext(spr, 0, 0, 0, 1, 1, 0, rt::c_white, 0.5);
    EXPECT_EQ(at(0, 0), rgba(64, 64, 64));
}

TEST_F(DrawSpriteTest, AdditiveBlendAddsAndClamps) {
    rt::sprite_register(spr, make_sprite({{"g"}}, 0, 0, {{'g', rgba(100, 100, 100)}}));
    rt::draw_set_colour(rt::make_colour_rgb(200, 100, 0));
    rt::draw_rectangle(0, 0, 1, 0, false);
    rt::draw_set_blend_mode(rt::bm_add);
    // The first pixel gets the full 100 per channel, and 200 + 100 stops at 255. The second gets
    // it at half alpha, so 50 per channel: 250, 150, 50.
    rt::draw_sprite(spr, 0, 0, 0);
    rt::draw_sprite_ext(spr, 0, 1, 0, 1, 1, 0, rt::c_white, 0.5);
    rt::draw_set_blend_mode(rt::bm_normal);
    EXPECT_EQ(at(0, 0), rgba(255, 200, 100));
    EXPECT_EQ(at(1, 0), rgba(250, 150, 50));
}

TEST_F(DrawSpriteTest, DrawSpriteIgnoresTheDrawColourAndAlpha) {
    rt::draw_set_colour(rt::c_red);
    rt::draw_set_alpha(0.1);
    rt::draw_sprite(spr, 0, 0, 0);
    EXPECT_EQ(grab(0, 0, 2, 0), (Rows{"RGB"}));
}

TEST_F(DrawSpriteTest, ClipsAtTheEdgesAndSurvivesWildValues) {
    // The left column falls off the screen, and white with it, so the second row comes out empty.
    rt::draw_sprite(spr, 0, -1, 0);
    EXPECT_EQ(grab(0, 0, 2, 1), (Rows{"GB.", "..."}));
    rt::draw_sprite(spr, 0, 5, -1);
    EXPECT_EQ(grab(5, 0, 7, 0), (Rows{"W.."}));
    rt::draw_sprite(spr, 0, 238, 158);
    EXPECT_EQ(grab(237, 158, 239, 159), (Rows{".RG", ".W."}));
    rt::draw_sprite_ext(spr, 0, 120, 80, 1000, 1000, 33, rt::c_white, 1);  // covers everything
    EXPECT_NE(at(0, 0), black);
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // Each value is tried as position, scale, angle, and frame with alpha. Nothing is compared
    // afterwards: the calls just have to return. Converting NaN or 1e300 straight to an int is
    // undefined in C++, so such values need handling before they become pixel numbers.
    for (double v : {nan, inf, -inf, 1e300, -1e300, 1e-300}) {
        rt::draw_sprite_ext(spr, 0, v, 10, 1, 1, 0, rt::c_white, 1);
        rt::draw_sprite_ext(spr, 0, 10, 10, v, 1, 45, rt::c_white, 1);
        rt::draw_sprite_ext(spr, 0, 10, 10, 1, 1, v, rt::c_white, 1);
        rt::draw_sprite_ext(spr, v, 10, 10, 1, 1, 0, rt::c_white, v);
    }
    rt::draw_sprite(-1, 0, 0, 0);
    rt::draw_sprite(123456, 0, 0, 0);
    rt::draw_instance_default(-1, 0, 0, 0, 1, 1, 0, rt::c_white, 1);
}

TEST_F(DrawSpriteTest, RoomIsOffsetByTheViewAndGuiIsNot) {
    // The view's corner is subtracted: (12, 7) lands at (12 - 10, 7 - 5) = (2, 2). In the GUI pass
    // the same call lands at (12, 7) itself.
    rt::draw_begin_room(10, 5);
    rt::draw_sprite(spr, 0, 12, 7);
    EXPECT_EQ(grab(2, 2, 4, 2), (Rows{"RGB"}));
    rt::draw_begin_gui();
    rt::draw_sprite(spr, 0, 12, 7);
    EXPECT_EQ(grab(12, 7, 14, 7), (Rows{"RGB"}));
    // A GUI of half the framebuffer's size is drawn twice as large.
    rt::display_set_gui_size(120, 80);
    rt::draw_clear(rt::c_black);
    rt::draw_sprite(spr, 0, 10, 10);
    // The framebuffer is 240 by 160, so a 120 by 80 GUI scales by two: (10, 10) becomes (20, 20)
    // and three columns fill six.
    EXPECT_EQ(grab(20, 20, 25, 21), (Rows{"RRGGBB", "RRGGBB"}));
}

TEST_F(DrawSpriteTest, ScreenDrawingLandsOnlyInsideAPassWhileRasterising) {
    rt::draw_end_frame();
    // No pass is open after the frame has ended, so this draw is dropped. The one below is inside
    // a pass but with rasterising off, and is dropped too.
    rt::draw_sprite(spr, 0, 0, 0);
    EXPECT_EQ(at(0, 0), black);
    rt::draw_begin_room(0, 0);
    rt::renderer_set_rasterize(false);
    rt::draw_sprite(spr, 0, 0, 0);
    EXPECT_EQ(at(0, 0), black);
    // Switching it back on takes effect within the same pass, without another draw_begin_room.
    rt::renderer_set_rasterize(true);
    // With a single frame, 1.5 floors to 1 and wraps to frame 0.
    rt::draw_instance_default(spr, 1.5, 0, 0, 1, 1, 0, rt::c_white, 1);
    EXPECT_EQ(at(0, 0), R);
}

}  // namespace

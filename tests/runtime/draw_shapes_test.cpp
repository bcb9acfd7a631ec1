// The draw state and the shapes: rectangles with their far edges, lines, circles, clearing,
// colours.
#include "draw_fixture.h"

namespace {

using namespace draw_test;
using Rows = std::vector<std::string>;

using DrawShapesTest = DrawTest;

TEST_F(DrawShapesTest, StateStartsAtItsDefaultsAndPersists) {
    EXPECT_EQ(rt::draw_get_colour(), rt::c_black);
    EXPECT_EQ(rt::draw_get_alpha(), 1.0);
    EXPECT_EQ(rt::draw_get_font(), 0);
    EXPECT_EQ(rt::draw_get_halign(), rt::fa_left);
    EXPECT_EQ(rt::draw_get_valign(), rt::fa_top);
    EXPECT_EQ(rt::draw_get_blend_mode(), rt::bm_normal);
    rt::draw_set_colour(rt::c_red);
    rt::draw_set_alpha(5);  // kept as given, clamped only where used
    rt::draw_set_font(2);
    rt::draw_set_halign(rt::fa_right);
    rt::draw_set_valign(rt::fa_bottom);
    rt::draw_set_blend_mode(rt::bm_add);
    // A new frame keeps it all.
    rt::draw_end_frame();
    rt::draw_begin_room(0, 0);
    EXPECT_EQ(rt::draw_get_color(), rt::c_red);
    EXPECT_EQ(rt::draw_get_alpha(), 5.0);
    EXPECT_EQ(rt::draw_get_font(), 2);
    EXPECT_EQ(rt::draw_get_halign(), rt::fa_right);
    EXPECT_EQ(rt::draw_get_valign(), rt::fa_bottom);
    EXPECT_EQ(rt::draw_get_blend_mode(), rt::bm_add);
    // Ending a frame and beginning a room both leave the state alone, so going back to the
    // defaults takes this explicit call.
    rt::draw_reset_state();
    EXPECT_EQ(rt::draw_get_colour(), rt::c_black);
    EXPECT_EQ(rt::draw_get_blend_mode(), rt::bm_normal);
}

TEST_F(DrawShapesTest, FilledRectangleIncludesItsFarEdges) {
    rt::draw_set_colour(rt::c_white);
    // x1 to y2 are the corners passed in; l, t, r, b are the first and last pixels expected, both
    // included. The far edge counts as one pixel further on: 2.5 to 4.4 spans 2.5 up to 5.4, which
    // holds the centres 2.5, 3.5 and 4.5, so pixels 2 to 4.
    const struct {
        double x1, y1, x2, y2;
        int l, t, r, b;
    } cases[] = {
        {2, 2, 4, 3, 2, 2, 4, 3},     {4, 3, 2, 2, 2, 2, 4, 3},  // corners in either order
        {1, 5, 6, 5, 1, 5, 6, 5},                                // y1 = y2: a one-pixel line
        {3, 3, 3, 3, 3, 3, 3, 3},                                // one pixel
        {2.5, 2, 4.4, 2, 2, 2, 4, 2},  // halves reach the pixel whose centre they hold
        {-5, -5, 0, 0, 0, 0, 0, 0},    // clipped
    };
    for (const auto& c : cases) {
        // Without this the pixels of the previous case would still be lit and fail the checks for
        // untouched ones.
        rt::draw_clear(rt::c_black);
        rt::draw_rectangle(c.x1, c.y1, c.x2, c.y2, false);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool in = x >= c.l && x <= c.r && y >= c.t && y <= c.b;
                EXPECT_EQ(at(x, y), in ? W : black)
                    << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawShapesTest, OutlineRectangleDrawsEachBorderPixelOnce) {
    rt::draw_set_colour(rt::c_white);
    rt::draw_set_alpha(0.5);
    // Half alpha makes double drawing visible. One pass over black gives 127.5, rounded to 128; a
    // corner painted by two sides would come out near 192.
    rt::draw_rectangle(1, 1, 4, 3, true);
    const rt::Pixel half = rgba(128, 128, 128);
    // The bounds of grab are inclusive, so 0 to 5 by 0 to 4 gives five strings of six characters.
    // The map names the letter for each pixel value expected here.
    EXPECT_EQ(grab(0, 0, 5, 4, {{black, '.'}, {half, 'h'}}),
              (Rows{"......", ".hhhh.", ".h..h.", ".hhhh.", "......"}));
}

TEST_F(DrawShapesTest, AlphaIsClampedAtUse) {
    rt::draw_set_colour(rt::c_white);
    // 5 acts as 1 and -2 as 0, so the second point leaves the black as it was. 0.25 gives 63.75,
    // rounded to 64.
    rt::draw_set_alpha(5);
    rt::draw_point(0, 0);
    rt::draw_set_alpha(-2);
    rt::draw_point(1, 0);
    rt::draw_set_alpha(0.25);
    rt::draw_point(2, 0);
    EXPECT_EQ(at(0, 0), W);
    EXPECT_EQ(at(1, 0), black);
    EXPECT_EQ(at(2, 0), rgba(64, 64, 64));
}

TEST_F(DrawShapesTest, AdditiveRectangle) {
    rt::draw_clear(rt::make_colour_rgb(10, 20, 250));
    rt::draw_set_blend_mode(rt::bm_add);
    rt::draw_set_colour(rt::make_colour_rgb(100, 0, 100));
    // The channels add up one by one: 10 + 100 = 110, 20 + 0 = 20, and 250 + 100 stops at 255
    // instead of wrapping round to 94.
    rt::draw_rectangle(0, 0, 0, 0, false);
    EXPECT_EQ(at(0, 0), rgba(110, 20, 255));
}

TEST_F(DrawShapesTest, LinesIncludeBothEnds) {
    rt::draw_set_colour(rt::c_white);
    // One pixel per column, since the line is wider than it is high. At x = 2 the exact y is 1.5
    // and at x = 4 it is 2.5; both halves go to the lower row on screen, 2 and 3.
    rt::draw_line(1, 1, 5, 3);
    EXPECT_EQ(grab(0, 0, 6, 4), (Rows{".......", ".W.....", "..WW...", "....WW.", "......."}));
    rt::draw_clear(rt::c_black);
    // Drawn upwards, to show that the end with the smaller y is included as well.
    rt::draw_line(3, 4, 3, 1);
    EXPECT_EQ(grab(3, 0, 3, 5), (Rows{".", "W", "W", "W", "W", "."}));
    // A line from far away is cut, not walked pixel by pixel, and still lands right.
    rt::draw_clear(rt::c_black);
    rt::draw_line(-1e7, 10, 1e7, 10);
    EXPECT_EQ(at(0, 10), W);
    EXPECT_EQ(at(239, 10), W);
}

TEST_F(DrawShapesTest, CirclesAreSymmetric) {
    rt::draw_set_colour(rt::c_white);
    // The centre is the point (10, 10), the corner between pixels 9 and 10, so radius 3 covers six
    // pixels across, 7 to 12. Pixel centres decide: (8.5, 7.5) is 2.92 away and inside, (7.5, 7.5)
    // is 3.54 away and outside, which cuts the corners.
    rt::draw_circle(10, 10, 3, false);
    EXPECT_EQ(grab(6, 6, 13, 13), (Rows{
                                      "........",
                                      "..WWWW..",
                                      ".WWWWWW.",
                                      ".WWWWWW.",
                                      ".WWWWWW.",
                                      ".WWWWWW.",
                                      "..WWWW..",
                                      "........",
                                  }));
    rt::draw_clear(rt::c_black);
    // The outline keeps the outer shape of the filled circle and leaves its inside untouched.
    rt::draw_circle(10, 10, 3, true);
    EXPECT_EQ(grab(6, 6, 13, 13), (Rows{
                                      "........",
                                      "..WWWW..",
                                      ".W....W.",
                                      ".W....W.",
                                      ".W....W.",
                                      ".W....W.",
                                      "..WWWW..",
                                      "........",
                                  }));
}

TEST_F(DrawShapesTest, ClearFillsTheWholeTargetOpaque) {
    // The view offset and the draw alpha are both set to values that would show if clearing used
    // them: the opposite corners must still come out as full red.
    rt::draw_begin_room(50, 50);
    rt::draw_set_alpha(0.1);
    rt::draw_clear(rt::c_red);
    EXPECT_EQ(at(0, 0), R);
    EXPECT_EQ(at(239, 159), R);
    rt::draw_clear_alpha(rt::c_white, 0);  // the screen stays opaque
    EXPECT_EQ(at(5, 5), W);
}

TEST_F(DrawShapesTest, Colours) {
    // A colour is an int with red in the lowest byte, then green, then blue.
    EXPECT_EQ(rt::make_colour_rgb(59, 50, 39), 59 + 50 * 256 + 39 * 65536);
    EXPECT_EQ(rt::make_colour_rgb(255, 255, 255), rt::c_white);
    // Channels are clamped before packing: 300 becomes 255 and -4 becomes 0. Unclamped, the sum
    // would be 300 - 1024 = -724.
    EXPECT_EQ(rt::make_colour_rgb(300, -4, 0), 255);
    // Hue, saturation and value run from 0 to 255. With no saturation the hue has no effect and
    // the value becomes a grey.
    EXPECT_EQ(rt::make_colour_hsv(0, 0, 150), rt::make_colour_rgb(150, 150, 150));
    EXPECT_EQ(rt::make_colour_hsv(0, 255, 255), rt::c_red);
    const int c = rt::make_colour_rgb(1, 2, 3);
    EXPECT_EQ(rt::colour_get_red(c), 1);
    EXPECT_EQ(rt::colour_get_green(c), 2);
    EXPECT_EQ(rt::colour_get_blue(c), 3);
    // Halfway is 127.5, rounded up to 128. An amount of 0 returns the first colour unchanged.
    EXPECT_EQ(rt::merge_colour(rt::c_black, rt::c_white, 0.5), rt::make_colour_rgb(128, 128, 128));
    EXPECT_EQ(rt::merge_colour(rt::c_red, rt::c_white, 0), rt::c_red);
}

}  // namespace

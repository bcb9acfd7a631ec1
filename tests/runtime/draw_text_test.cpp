// Text: measures, "#" breaks and "\#", wrapping, alignment of each line and of the block.
#include "draw_fixture.h"

namespace {

using namespace draw_test;

constexpr int fnt = 50;

class DrawTextTest : public DrawTest {
  protected:
    void SetUp() override {
        DrawTest::SetUp();
        // Advances: a 2, b 3, # 4, space 2, ? 2, pilcrow 2; line height 4.
        rt::font_register(fnt, make_font(3, 4,
                                         {
                                             {U'a', {"#", "#", "#"}},
                                             {U'b', {"##", "##", "##"}},
                                             {U'#', {"#.#", "###", "#.#"}},
                                             {U' ', {".", ".", "."}},
                                             {U'?', {".", "#", "."}},
                                             {U'\u00b6', {"#", ".", "#"}},
                                         }));
        rt::draw_set_font(fnt);
        rt::draw_set_colour(rt::c_white);
    }
};

TEST_F(DrawTextTest, MeasuresLinesAsDrawn) {
    const struct {
        const char* text;
        int w, h;
    } cases[] = {
        {"", 0, 4},                         // an empty text still takes a line
        {"ab", 5, 4},      {"ab#a", 5, 8},  // "#" breaks the line
        {"a#", 2, 8},      {"a\\#", 6, 4},  // "\#" is a "#"
        {"a\\b", 7, 4},     // a backslash elsewhere is itself (drawn as the fallback)
        {"\u00b6", 2, 4},   // a UTF-8 glyph
        {"\u00e9a", 4, 4},  // a missing glyph takes the fallback's place
        {"a b", 7, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::string_width(c.text), c.w) << c.text;
        EXPECT_EQ(rt::string_height(c.text), c.h) << c.text;
    }
}

TEST_F(DrawTextTest, WrapsAtSpacesKeepingLongWordsWhole) {
    const struct {
        const char* text;
        double width;
        int w, h;
    } cases[] = {
        {"aa bb a", 9, 6, 12},                             // "aa" / "bb" / "a"
        {"aa bb a", 12, 12, 8},                            // "aa bb" / "a"
        {"aa bb a", -1, 16, 4},                            // no wrapping
        {"bbbbbb", 5, 18, 4},                              // one over-long word stays whole
        {"a bbbbbb a", 5, 18, 12}, {"aa#bb a", 9, 6, 12},  // "#" still breaks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::string_width_ext(c.text, -1, c.width), c.w) << c.text << " in " << c.width;
        EXPECT_EQ(rt::string_height_ext(c.text, -1, c.width), c.h) << c.text << " in " << c.width;
    }
    EXPECT_EQ(rt::string_height_ext("a#a", 10, -1), 20);
}

TEST_F(DrawTextTest, DrawsGlyphsAtThePen) {
    rt::draw_text(10, 10, "ab#a");
    EXPECT_EQ(grab(10, 10, 14, 15),
              (std::vector<std::string>{"W.WW.", "W.WW.", "W.WW.", ".....", "W....", "W...."}));
    rt::draw_clear(rt::c_black);
    rt::draw_text(0, 0, "\\#");
    EXPECT_EQ(grab(0, 0, 2, 2), (std::vector<std::string>{"W.W", "WWW", "W.W"}));
    // Over the top-left and right edges: the ink inside is drawn, the stretches cut there.
    rt::draw_clear(rt::c_black);
    const int right = rt::framebuffer_width() - 1;
    rt::draw_text(-1, -1, "\\#b");
    rt::draw_text(right - 1, 5, "\\##");
    EXPECT_EQ(grab(0, 0, 5, 2), (std::vector<std::string>{"WW.WW.", ".W.WW.", "......"}));
    EXPECT_EQ(grab(right - 2, 5, right, 7), (std::vector<std::string>{".W.", ".WW", ".W."}));
}

TEST_F(DrawTextTest, EachLineAlignedOnItsOwnAndTheBlockAsAWhole) {
    // Centre and middle: "ab" (5 wide) starts at 20 - 2, "a" at 20 - 1; the 8-pixel block
    // starts 4 above.
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_middle);
    rt::draw_text(20, 20, "ab#a");
    EXPECT_EQ(grab(17, 16, 22, 16), (std::vector<std::string>{".W.WW."}));
    EXPECT_EQ(grab(17, 20, 22, 20), (std::vector<std::string>{"..W..."}));
    EXPECT_EQ(at(18, 15), black);
    EXPECT_EQ(at(19, 23), black);
    // Right and bottom.
    rt::draw_clear(rt::c_black);
    rt::draw_set_halign(rt::fa_right);
    rt::draw_set_valign(rt::fa_bottom);
    rt::draw_text(30, 30, "ab#a");
    EXPECT_EQ(grab(24, 22, 30, 22), (std::vector<std::string>{".W.WW.."}));
    EXPECT_EQ(grab(24, 26, 30, 26), (std::vector<std::string>{"....W.."}));
    EXPECT_EQ(at(28, 29), black);
}

TEST_F(DrawTextTest, WrappedTextDrawsAsMeasured) {
    rt::draw_text_ext(0, 40, "aa bb", -1, 9);
    EXPECT_EQ(grab(0, 40, 5, 40), (std::vector<std::string>{"W.W..."}));
    EXPECT_EQ(grab(0, 44, 5, 44), (std::vector<std::string>{"WW.WW."}));
    rt::draw_text_ext(50, 40, "a#a", 10, -1);
    EXPECT_EQ(at(50, 50), W);
    EXPECT_EQ(at(50, 44), black);
}

TEST_F(DrawTextTest, UsesTheDrawColourAndAlpha) {
    rt::draw_set_colour(rt::c_red);
    rt::draw_set_alpha(0.5);
    rt::draw_text(0, 0, "a");
    EXPECT_EQ(at(0, 0), rgba(128, 0, 0));
}

TEST_F(DrawTextTest, GuiTextIsScaledWithTheGuiSize) {
    rt::draw_begin_gui();
    rt::display_set_gui_size(120, 80);
    rt::draw_text(1, 1, "a");
    EXPECT_EQ(grab(2, 2, 3, 8),
              (std::vector<std::string>{"WW", "WW", "WW", "WW", "WW", "WW", ".."}));
}

TEST_F(DrawTextTest, AMissingFontFallsBackToFontZero) {
    rt::font_register(0, make_font(1, 2, {{U'?', {"##"}}}));
    rt::draw_set_font(12345);
    EXPECT_EQ(rt::string_width("zz"), 6);
    EXPECT_EQ(rt::string_height("zz"), 2);
}

}  // namespace

// The picture assets: every bundled sprite, font and background reads cleanly, the fonts hold
// every character the game's texts use, and a broken file is named with its line.
#include "runtime/graphics_assets.h"

#include <gtest/gtest.h>

#include <string>

#include "draw_fixture.h"

namespace {

using namespace draw_test;

// Each error becomes a failure of its own, so one run names all the broken files the loader
// reports and does not stop at the first.
TEST(GraphicsAssets, EveryBundledAssetParses) {
    const std::vector<std::string> errors = rt::assets_load_graphics();
    for (const std::string& e : errors) ADD_FAILURE() << e;
    const int wall = rt::sprite_find("sprWall");
    // The number must be 0 as well as found, and the test stops here otherwise, because the
    // pointer fetched with it is dereferenced below.
    ASSERT_EQ(wall, 0);
    EXPECT_EQ(rt::sprite_get_width(wall), 16);
    EXPECT_EQ(rt::sprite_get_height(wall), 16);
    const rt::Sprite* s = rt::sprite_get(wall);
    // The mask's edges are inclusive: a 16-pixel sprite that is solid throughout runs from 0 to
    // 15.
    EXPECT_EQ((std::vector<int>{s->bbox_left, s->bbox_top, s->bbox_right, s->bbox_bottom}),
              (std::vector<int>{0, 0, 15, 15}));
}

TEST(GraphicsAssets, FontsHoldEveryCharacterTheGameDraws) {
    rt::assets_load_fonts();
    // Printable ASCII, 32 to 126, is added to these two, which serve as the caret's blink states.
    std::u32string needed = U"\u00b6\u00b5";
    for (char32_t c = 32; c < 127; ++c) needed.push_back(c);
    for (int index : {0, 1, 2}) {
        const rt::Font* f = rt::font_get(index);
        ASSERT_NE(f, nullptr) << "font " << index;
        for (char32_t c : needed)
            EXPECT_TRUE(f->glyphs.count(c))
                << "font " << index << " lacks U+" << std::hex << int(c);
        // The caret's two blink states are equally wide, so blinking never moves the text.
        EXPECT_EQ(f->glyphs.at(U'\u00b6').advance, f->glyphs.at(U'\u00b5').advance)
            << "font " << index;
    }
    // Measuring goes by the font currently set, so the state is reset before the fonts are tried
    // and again at the end, which keeps font 1 from staying set for later tests.
    rt::draw_reset_state();
    const struct { int font, line; } lines[] = {{0, 7}, {1, 18}, {2, 9}};
    for (const auto& l : lines) {
        rt::draw_set_font(l.font);
        EXPECT_EQ(rt::string_height("Q"), l.line) << "font " << l.font;
        // The "#" breaks the line, so two full line heights are expected: 36 for font 1, whose
        // line is 18.
        EXPECT_EQ(rt::string_height("G#Q"), 2 * l.line) << "font " << l.font;
    }
    rt::draw_set_font(1);
    // A width is the plain sum of the advances, with nothing added or taken away where the pieces
    // join.
    EXPECT_EQ(rt::string_width("GAME OVER"),
              rt::string_width("GAME") + rt::string_width(" ") + rt::string_width("OVER"));
    rt::draw_reset_state();
}

TEST(GraphicsAssets, ReadsASprite) {
    // One text covers the reader's special cases: "#" opens a comment but is also a palette key,
    // "." is a clear pixel, a blank line ends a frame, and lines may end in "\r\n". A colour of
    // six digits is opaque; with eight, the last two are its alpha, so 80 in hex gives 128.
    const char* text =
        "# a comment\n"
        "sprite sprTest\n"
        "index 7\n"
        "origin 1 -2\n"
        "mask 0 0 1 0\n"
        "colour r ff0000\n"
        "colour # 00ff0080\n"
        "frame\n"
        "r.\n"
        ".#\n"
        "\n"
        "frame\r\n"
        "..\r\n"
        "rr\r\n";
    int index = -1;
    rt::Sprite s;
    std::string error;
    ASSERT_TRUE(rt::parse_sprite_asset("sprites/t.sprite", text, index, s, error)) << error;
    EXPECT_EQ(index, 7);
    EXPECT_EQ(s.name, "sprTest");
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.xorigin, 1);
    EXPECT_EQ(s.yorigin, -2);
    // The mask line reads left, top, right, bottom. The first frame has an opaque pixel at (1, 1),
    // so a mask fitted to the art would reach row 1; a bottom of 0 shows that the given line wins.
    EXPECT_EQ(s.bbox_right, 1);
    EXPECT_EQ(s.bbox_bottom, 0);
    ASSERT_EQ(s.frames.size(), 2u);
    // Pixels are stored row by row from the top.
    EXPECT_EQ(s.frames[0], (std::vector<rt::Pixel>{R, 0, 0, rgba(0, 255, 0, 128)}));
    EXPECT_EQ(s.frames[1], (std::vector<rt::Pixel>{0, 0, R, R}));
    // Without a mask line the mask fits the opaque pixels of every frame.
    ASSERT_TRUE(rt::parse_sprite_asset("t", "sprite a\nindex 1\ncolour x 000000\nframe\n...\n.x.\n",
                                       index, s, error));
    // The only opaque pixel is at column 1, row 1, so all four edges are 1. The sprite is the one
    // filled above, so this also shows that its old mask does not linger.
    EXPECT_EQ((std::vector<int>{s.bbox_left, s.bbox_top, s.bbox_right, s.bbox_bottom}),
              (std::vector<int>{1, 1, 1, 1}));
}

// An error found on a line carries that line's number, counted from 1 with blank lines included.
// One that concerns the file as a whole, such as a missing header line or a mask larger than the
// art, has the name alone.
TEST(GraphicsAssets, BrokenFilesNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"sprite a\nindex x\n", "s.sprite:2: index"},
        {"sprite a\nindex 1\nframe\nab\n", "s.sprite:4: 'a' is not in the palette"},
        {"sprite a\nindex 1\nframe\n..\n...\n", "s.sprite:5: this row is 3 wide"},
        {"sprite a\nindex 1\nframe\n..\n\nframe\n...\n", "s.sprite:7: this frame is 3x1"},
        {"sprite a\nindex 1\nframe\n\n", "s.sprite:3: no rows of art"},
        {"sprite a\nindex 1\ncolour q 12345\n", "s.sprite:3: a colour is"},
        {"sprite a\nindex 1\ncolour q 123456\ncolour q 123456\n",
         "s.sprite:4: colour 'q' given twice"},
        {"sprite a\nindex 1\nmask 0 0 5 5\nframe\n..\n", "s.sprite: the mask lies outside"},
        {"sprite a\nindex 1\nwobble\n", "s.sprite:3: unknown line \"wobble\""},
        {"index 1\nframe\n.\n", "s.sprite: no \"sprite NAME\" line"},
        {"sprite a\nframe\n.\n", "s.sprite: no \"index N\" line"},
        {"sprite a\nindex 1\n", "s.sprite: no frame"},
        {"", "s.sprite: no \"sprite NAME\""},
    };
    for (const auto& c : cases) {
        // These are made afresh for each case, so nothing read from one text can help the next.
        int index;
        rt::Sprite s;
        std::string error;
        EXPECT_FALSE(rt::parse_sprite_asset("s.sprite", c.text, index, s, error)) << c.text;
        // rfind with position 0 matches at the start only: the message must begin with the
        // expected text, and its remaining words are free to change.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
    // A glyph with too few rows is reported at its last row of art, a repeated glyph at its second
    // "glyph" line. The sixth text names no fallback and is still refused, as a font cannot do
    // without that glyph.
    const struct {
        const char* text;
        const char* error;
    } fonts[] = {
        {"font f\nindex 0\nglyph a\n#\n", "f.font:3: \"height N\" must come"},
        {"font f\nindex 0\nheight 2\nglyph a\n#\n", "f.font:5: a glyph has 2 rows, this one 1"},
        {"font f\nindex 0\nheight 1\nglyph a\nx\n", "f.font:5: glyph art is"},
        {"font f\nindex 0\nheight 1\nglyph ab\n#\n", "f.font:4: a glyph is one character"},
        {"font f\nindex 0\nheight 1\nglyph ?\n#\n\nglyph ?\n#\n",
         "f.font:7: glyph \"?\" given twice"},
        {"font f\nindex 0\nheight 1\nglyph a\n#\n", "f.font: the fallback glyph is missing"},
        {"font f\nindex 0\nheight 1\nglyph ?\n#\n\nline 3\n",
         "f.font:7: the header lines come before"},
    };
    for (const auto& c : fonts) {
        int index;
        rt::Font f;
        std::string error;
        EXPECT_FALSE(rt::parse_font_asset("f.font", c.text, index, f, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
    int index;
    rt::Sprite b;
    std::string error;
    // Backgrounds are read into a Sprite and share its frame syntax, but a second frame is an
    // error.
    EXPECT_FALSE(rt::parse_background_asset(
        "b.background", "background b\nindex 0\nframe\n.\n\nframe\n.\n", index, b, error));
    EXPECT_EQ(error, "b.background: a background has exactly one frame");
}

// A glyph's key may be the character itself in UTF-8, the word "space", or a code point written as
// U+ and hex digits.
TEST(GraphicsAssets, ReadsAFontWithUtf8Keys) {
    const char* text =
        "font fntT\nindex 3\nheight 2\nline 3\nspacing 2\nfallback ?\n"
        "glyph ?\n#\n#\n\n"
        "glyph space\n.\n.\n\n"
        "glyph \u00b6\n##\n.#\n\n"
        "glyph U+00B5\n#.\n..\n";
    int index;
    rt::Font f;
    std::string error;
    ASSERT_TRUE(rt::parse_font_asset("f.font", text, index, f, error)) << error;
    EXPECT_EQ(index, 3);
    EXPECT_EQ(f.line_height, 3);
    // The advance is the art's width plus the spacing: 1 + 2 = 3.
    EXPECT_EQ(f.glyphs.at(U' ').advance, 3);
    EXPECT_EQ(f.glyphs.at(U'\u00b6').ink, (std::vector<std::uint8_t>{1, 1, 0, 1}));
    EXPECT_EQ(f.glyphs.at(U'\u00b5').width, 2);
}

// Background 5 is a 2x2 picture, red at its top left and white elsewhere, so a single pixel tells
// where a copy begins.
class BackgroundLayerTest : public DrawTest {
  protected:
    void SetUp() override {
        DrawTest::SetUp();
        int index;
        rt::Sprite pic;
        std::string error;
        ASSERT_TRUE(
            rt::parse_background_asset("b.background",
                                       "background bgT\nindex 5\ncolour r ff0000\ncolour w ffffff\n"
                                       "frame\nrw\nww\n",
                                       index, pic, error))
            << error;
        rt::background_register(index, pic);
    }
    void TearDown() override {
        // Takes background 5 out again, so that it is not still registered when other tests run.
        rt::background_clear_all();
        DrawTest::TearDown();
    }
};

TEST_F(BackgroundLayerTest, TiledAndPlainLayers) {
    EXPECT_EQ(rt::background_get_width(5), 2);
    // Offset by the view, tiled across both axes: the red corner repeats every 2 pixels from
    // the layer's offset (3, 1) minus the view (0, 0) => red at odd columns, odd rows.
    rt::draw_set_blend_mode(rt::bm_add);  // the layer ignores the game's draw state
    // Either setting would show: at this alpha, or added to what is already there, the pixels
    // would not come out as plain red and white.
    rt::draw_set_alpha(0.2);
    rt::draw_background_layer(5, 3, 1, true, true);
    EXPECT_EQ(at(1, 1), R);
    // Column 239 is 3 + 2 * 118 and row 159 is 1 + 2 * 79, so a red corner falls here too.
    EXPECT_EQ(at(239, 159), R);
    EXPECT_EQ(at(0, 0), W);
    EXPECT_EQ(at(238, 1), W);
    // Not tiled: one copy at its place, offset by the view.
    rt::draw_clear(rt::c_black);
    rt::draw_begin_room(10, 0);
    rt::draw_background_layer(5, 20, 4, false, false);
    // The view's left edge is at 10, so the copy lands at column 20 - 10 = 10, row 4. The area
    // read is one pixel larger on each side, to show that nothing is drawn around it.
    EXPECT_EQ(grab(9, 3, 12, 6), (std::vector<std::string>{"....", ".RW.", ".WW.", "...."}));
    // Horizontally tiled only.
    rt::draw_clear(rt::c_black);
    // The view is still at 10 and the offset is a fraction, so which columns are red is left open.
    // The checks ask only that rows 4 and 5 are filled from edge to edge and the rows next to them
    // stay black.
    rt::draw_background_layer(5, -100.5, 4, true, false);
    EXPECT_EQ(at(0, 3), black);
    EXPECT_NE(at(0, 4), black);
    EXPECT_NE(at(239, 5), black);
    EXPECT_EQ(at(239, 6), black);
    rt::draw_background_layer(99, 0, 0, true, true);  // no such picture: nothing
}

}  // namespace

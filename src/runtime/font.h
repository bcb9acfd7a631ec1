// Bitmap fonts and the layout of drawn text. Text widths feed game logic (a floating label is
// pushed back into the view by its width), so every measure comes from the bundled glyphs in
// whole pixels and is the same on every machine.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct Glyph {
    int width = 0;                  // columns of art
    int advance = 0;                // how far the pen moves: width + the font's spacing
    std::vector<std::uint8_t> ink;  // width * font height, 1 where the glyph is drawn
};

struct Font {
    std::string name;
    int height = 0;            // rows of every glyph's art, from the top of the line
    int line_height = 0;       // the height of one line of text
    char32_t fallback = U'?';  // drawn for a character the font lacks
    std::map<char32_t, Glyph> glyphs;

    // The glyph drawn for c: its own, else the fallback's; null when neither exists.
    const Glyph* glyph(char32_t c) const;
};

// Puts a font at an index (replacing what was there).
void font_register(int index, Font font);
bool font_exists(int index);
// The font at the index, or null. The first look-up with no font registered loads the
// bundled fonts, so text measures work without further setup.
const Font* font_get(int index);
// Forgets every font (tests).
void font_clear_all();

// One laid-out line: the characters drawn and its width in pixels.
struct TextLine {
    std::u32string chars;
    int width = 0;
};

// Splits text into lines as drawn: "#" breaks the line, "\#" is a literal "#"; with
// wrap_width >= 0 a line also breaks at the space before a word that would pass that width
// (a word wider than the width stays whole on its own line). Always at least one line.
std::vector<TextLine> text_layout(const Font& font, std::string_view text, int wrap_width);
int text_line_width(const Font& font, std::u32string_view chars);

// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string utf8_decode(std::string_view s);

}  // namespace rt

/*
 * Keeps the fonts by index and turns UTF-8 text into measured lines. Text goes through
 * utf8_decode, is split at its hard breaks, then wrapped at spaces; widths come from Font::glyph,
 * so a missing character is measured as the fallback that stands in for it. The first font_get
 * loads the bundled fonts, which arrive in the same table through font_register.
 */
#include "runtime/font.h"

#include <memory>

#include "runtime/graphics_assets.h"

namespace rt {

namespace {
// Held by pointer so that growing the table does not move a font font_get has handed out;
// replacing that font or clearing the table does end it. Unused indexes hold null.
std::vector<std::unique_ptr<Font>> g_fonts;
bool g_fonts_touched = false;  // a font was registered or the bundle loaded
}  // namespace

const Glyph* Font::glyph(char32_t c) const {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find(fallback);
    return it != glyphs.end() ? &it->second : nullptr;
}

void font_register(int index, Font font) {
    if (index < 0) return;
    g_fonts_touched = true;
    if (static_cast<std::size_t>(index) >= g_fonts.size()) g_fonts.resize(index + 1);
    g_fonts[index] = std::make_unique<Font>(std::move(font));
}

const Font* font_get(int index) {
    if (!g_fonts_touched) {
        // Set before the load, so a bundle that yields no font is not parsed again at each
        // look-up.
        g_fonts_touched = true;
        assets_load_fonts();
    }
    if (index < 0 || static_cast<std::size_t>(index) >= g_fonts.size()) return nullptr;
    return g_fonts[index].get();
}

bool font_exists(int index) {
    return font_get(index) != nullptr;
}

void font_clear_all() {
    g_fonts.clear();
    g_fonts_touched = false;
}

std::u32string utf8_decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length, 0 for a byte that cannot start a character. For C3 A9
        // the length is 2, the lead leaves 3, and 3 * 64 + 0x29 makes U+00E9.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb >> 6) != 2) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Steps over one byte only, so a good character right after a bad byte is still found.
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

int text_line_width(const Font& font, std::u32string_view chars) {
    int w = 0;
    for (char32_t c : chars) {
        if (const Glyph* g = font.glyph(c)) w += g->advance;
    }
    return w;
}

namespace {

// Breaks one hard line at spaces so that no line passes the width, unless a single word does.
void wrap_line(const Font& font, const std::u32string& line, int width,
               std::vector<TextLine>& out) {
    std::u32string current;
    bool have = false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = line.find(U' ', start);
        const std::u32string word =
            line.substr(start, end == std::u32string::npos ? end : end - start);
        // A flag and not current.empty(), since a leading space makes the first word empty and
        // that space must be kept.
        if (!have) {
            current = word;
            have = true;
        } else {
            std::u32string candidate = current + U' ' + word;
            if (text_line_width(font, candidate) > width) {
                // The space at the break is dropped. With advances of 6 and a width of 20, "ab cd"
                // measures 30 and becomes two lines of 12.
                out.push_back({current, text_line_width(font, current)});
                current = word;
            } else {
                current = std::move(candidate);
            }
        }
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    out.push_back({current, text_line_width(font, current)});
}

}  // namespace

std::vector<TextLine> text_layout(const Font& font, std::string_view text, int wrap_width) {
    const std::u32string cps = utf8_decode(text);
    // Starts with one line, so empty text still gives a line; "a#" gives two, the second empty.
    std::vector<std::u32string> hard(1);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == U'\\' && i + 1 < cps.size() && cps[i + 1] == U'#') {
            hard.back().push_back(U'#');
            ++i;
        } else if (cps[i] == U'#') {
            hard.emplace_back();
        } else {
            hard.back().push_back(cps[i]);
        }
    }
    std::vector<TextLine> lines;
    for (const std::u32string& h : hard) {
        if (wrap_width < 0) {
            lines.push_back({h, text_line_width(font, h)});
        } else {
            wrap_line(font, h, wrap_width, lines);
        }
    }
    return lines;
}

}  // namespace rt

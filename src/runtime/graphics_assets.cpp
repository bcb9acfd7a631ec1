/*
 * Reads the text formats of sprites, backgrounds and fonts and registers what they describe.
 * load_kind runs a parser over the asset files of one extension and passes each good result to the
 * matching register function; a bad file adds one message to the list and is skipped, so the
 * others still load. The parsers take their lines from a Reader, which tracks the line number for
 * messages, and share read_art for the rows of characters. Sprites and backgrounds go through one
 * parser, parse_picture, with a switch for the lines that only sprites may have.
 */
#include "runtime/graphics_assets.h"

#include <charconv>
#include <map>

#include "runtime/assets.h"
#include "runtime/background.h"

namespace rt {

namespace {

constexpr int max_side = 1024;  // pixels across a picture
constexpr int max_frames = 256;
// Also the upper limit for a font's height, line and spacing numbers.
constexpr int max_glyph_side = 64;

// Lines of an asset file, with the failure reporting every parser shares.
class Reader {
  public:
    // Copies nothing: the path and text must outlive the reader, and the lines it gives are views
    // into that text.
    Reader(std::string_view path, std::string_view text) : path_(path), text_(text) {}

    // The next line without its end (and without trailing blanks); false at the end.
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        // Trimming takes the CR of a CR LF end, and makes a line of blanks empty, so such a line
        // also ends a block of art.
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        // Goes one past the end when the last line has no line feed; the test at the top of next
        // allows for that.
        pos_ = end + 1;
        ++number_;
        return true;
    }
    // Looks at the next line without taking it.
    bool peek(std::string_view& line) {
        // The line number is put back along with the position, or a message after a peek would
        // name the wrong line.
        const std::size_t pos = pos_;
        const int number = number_;
        const bool ok = next(line);
        pos_ = pos;
        number_ = number;
        return ok;
    }
    // Returns false every time, so a parser can report and give up in one return statement. The
    // number is that of the last line taken, counted from 1.
    bool fail(std::string& error, const std::string& what) const {
        error = std::string(path_) + ":" + std::to_string(number_) + ": " + what;
        return false;
    }
    // For what is known only once the whole text is read, such as a missing line, where no line
    // number would help.
    bool fail_at_end(std::string& error, const std::string& what) const {
        error = std::string(path_) + ": " + what;
        return false;
    }

  private:
    std::string_view path_, text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

// Splits at the first run of blanks. The line is passed by value, so a caller may give the same
// variable as line and rest, as parse_ints does to walk along a list. Leading blanks are not
// skipped: an indented line gives an empty word, which the parsers refuse as unknown.
void split_word(std::string_view line, std::string_view& word, std::string_view& rest) {
    std::size_t i = line.find_first_of(" \t");
    word = line.substr(0, i);
    rest = i == std::string_view::npos ? std::string_view() : line.substr(i);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
}

// Whole numbers separated by blanks, exactly `count` of them.
bool parse_ints(std::string_view rest, int count, int* out) {
    for (int k = 0; k < count; ++k) {
        std::string_view word;
        split_word(rest, word, rest);
        if (word.empty()) return false;
        auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out[k]);
        // The number must use up the whole word, so "12x" is refused instead of being read as 12.
        if (ec != std::errc() || p != word.data() + word.size()) return false;
    }
    // Anything left over is one number too many. On failure some of out may already be
    // overwritten, so callers must not use it then.
    return rest.empty();
}

bool parse_hex_colour(std::string_view s, Pixel& out) {
    if (s.size() != 6 && s.size() != 8) return false;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    // With six digits red starts at bit 16; with eight, everything sits one byte higher to make
    // room for alpha.
    const std::uint32_t r = s.size() == 6 ? (v >> 16) & 255 : (v >> 24) & 255;
    const std::uint32_t g = s.size() == 6 ? (v >> 8) & 255 : (v >> 16) & 255;
    const std::uint32_t b = s.size() == 6 ? v & 255 : (v >> 8) & 255;
    const std::uint32_t a = s.size() == 6 ? 255 : v & 255;
    // Red goes in the lowest byte and alpha in the highest: FF8000 becomes 0xFF0080FF.
    out = r | (g << 8) | (b << 16) | (a << 24);
    return true;
}

// Used only between blocks. Rows of art are taken by read_art and never pass through here, so a
// glyph row that starts with '#' is ink and not a comment.
bool is_blank_or_comment(std::string_view line) {
    return line.empty() || line.front() == '#';
}

// Rows of art after a "frame" or "glyph" line, up to a blank line or the end.
bool read_art(Reader& r, std::vector<std::string_view>& rows, int max_width, std::string& error) {
    rows.clear();
    std::string_view line;
    // Peeks first, so the blank line that ends the art is left for the caller's loop to skip. Only
    // a blank line or the end of the text stops the art: a keyword directly below a row would be
    // read as another row.
    while (r.peek(line) && !line.empty()) {
        r.next(line);
        if (static_cast<int>(line.size()) > max_width)
            return r.fail(error, "a row wider than " + std::to_string(max_width));
        // Equal rows let callers take the width from the first one and store the art as a plain
        // rectangle.
        if (!rows.empty() && line.size() != rows.front().size()) {
            return r.fail(error, "this row is " + std::to_string(line.size()) +
                                     " wide, the first " + std::to_string(rows.front().size()));
        }
        rows.push_back(line);
    }
    if (rows.empty()) return r.fail(error, "no rows of art");
    return true;
}

// The shared reading of sprites and backgrounds.
bool parse_picture(std::string_view path, std::string_view text, std::string_view kind,
                   bool with_origin, int& index, Sprite& out, std::string& error) {
    Reader r(path, text);
    out = Sprite{};
    index = -1;
    // '.' is there from the start as 0, which has no alpha, and a colour line may not redefine it.
    std::map<char, Pixel> palette{{'.', 0u}};
    // Holds unless a mask line gives numbers; when there are several mask lines, the last one
    // decides.
    bool auto_mask = true;
    int mask[4] = {0, 0, 0, 0};
    std::string_view line;
    // Lines may come in any order, except that a colour must be given before the first frame that
    // uses it, because a frame is turned into pixels as soon as it is read.
    while (r.next(line)) {
        if (is_blank_or_comment(line)) continue;
        std::string_view word, rest;
        split_word(line, word, rest);
        if (word == kind) {
            if (rest.empty()) return r.fail(error, "a name is needed");
            out.name = std::string(rest);
        } else if (word == "index") {
            if (!parse_ints(rest, 1, &index) || index < 0 || index > 65535) {
                return r.fail(error, "index needs a whole number from 0 to 65535");
            }
        } else if (word == "origin" && with_origin) {
            int o[2];
            if (!parse_ints(rest, 2, o)) return r.fail(error, "origin needs two whole numbers");
            out.xorigin = o[0];
            out.yorigin = o[1];
        } else if (word == "mask" && with_origin) {
            if (rest == "auto") {
                auto_mask = true;
            } else if (parse_ints(rest, 4, mask)) {
                auto_mask = false;
            } else {
                return r.fail(error, "mask needs \"auto\" or left top right bottom");
            }
        } else if (word == "colour") {
            std::string_view key, hex;
            split_word(rest, key, hex);
            Pixel p;
            if (key.size() != 1 || key == ".") {
                return r.fail(error, "a colour key is one character other than '.'");
            }
            if (!parse_hex_colour(hex, p))
                return r.fail(error, "a colour is RRGGBB or RRGGBBAA in hexadecimal");
            // A repeated key is refused because frames already read would keep the old colour
            // while later ones took the new.
            if (palette.count(key[0]))
                return r.fail(error, std::string("colour '") + key[0] + "' given twice");
            palette[key[0]] = p;
        } else if (word == "frame") {
            if (!rest.empty()) return r.fail(error, "nothing may follow \"frame\"");
            if (static_cast<int>(out.frames.size()) >= max_frames)
                return r.fail(error, "too many frames");
            std::vector<std::string_view> rows;
            if (!read_art(r, rows, max_side, error)) return false;
            // read_art limits only the width, since glyphs and frames have different rules for
            // height.
            if (rows.size() > static_cast<std::size_t>(max_side))
                return r.fail(error, "a frame taller than " + std::to_string(max_side));
            const int w = static_cast<int>(rows.front().size()), h = static_cast<int>(rows.size());
            // The first frame sets the size and the later ones must match it, so a single width
            // and height serve for all frames.
            if (out.frames.empty()) {
                out.width = w;
                out.height = h;
            } else if (w != out.width || h != out.height) {
                return r.fail(error, "this frame is " + std::to_string(w) + "x" +
                                         std::to_string(h) + ", the first " +
                                         std::to_string(out.width) + "x" +
                                         std::to_string(out.height));
            }
            // Pixels are stored row after row from the top, so column x of row y is at y * w + x.
            std::vector<Pixel> px;
            px.reserve(static_cast<std::size_t>(w) * h);
            for (std::string_view row : rows) {
                for (char c : row) {
                    auto it = palette.find(c);
                    if (it == palette.end())
                        return r.fail(error, std::string("'") + c + "' is not in the palette");
                    px.push_back(it->second);
                }
            }
            out.frames.push_back(std::move(px));
        } else {
            return r.fail(error, "unknown line \"" + std::string(word) + "\"");
        }
    }
    if (out.name.empty())
        return r.fail_at_end(error, std::string("no \"") + std::string(kind) + " NAME\" line");
    if (index < 0) return r.fail_at_end(error, "no \"index N\" line");
    if (out.frames.empty()) return r.fail_at_end(error, "no frame");
    if (!with_origin && out.frames.size() != 1)
        return r.fail_at_end(error, "a background has exactly one frame");
    // The mask is settled after the loop because it needs the frame size, which lets a mask line
    // stand above the frames.
    if (auto_mask) {
        sprite_fit_mask(out);
    } else {
        // Right and bottom are inclusive: for a frame 16 wide the largest right edge is 15, and "0
        // 0 15 15" covers a 16x16 frame entirely. Left may equal right, giving a mask one pixel
        // wide.
        if (mask[0] < 0 || mask[1] < 0 || mask[2] < mask[0] || mask[3] < mask[1] ||
            mask[2] >= out.width || mask[3] >= out.height) {
            return r.fail_at_end(error, "the mask lies outside the frame");
        }
        out.bbox_left = mask[0];
        out.bbox_top = mask[1];
        out.bbox_right = mask[2];
        out.bbox_bottom = mask[3];
    }
    return true;
}

// Reads a character given as a name, a code or itself. The space needs its name because the Reader
// trims trailing blanks, so a bare one would never get here.
bool parse_glyph_key(std::string_view rest, char32_t& key) {
    if (rest == "space") {
        key = U' ';
        return true;
    }
    if (rest.size() > 2 && rest.substr(0, 2) == "U+") {
        std::uint32_t v = 0;
        auto [p, ec] = std::from_chars(rest.data() + 2, rest.data() + rest.size(), v, 16);
        if (ec != std::errc() || p != rest.data() + rest.size() || v > 0x10FFFF) return false;
        key = v;
        return true;
    }
    const std::u32string cps = utf8_decode(rest);
    // U+FFFD is what utf8_decode gives for malformed bytes, so it is refused here; a font can
    // still have that glyph by writing its code, U+FFFD.
    if (cps.size() != 1 || cps[0] == U'\uFFFD') return false;
    key = cps[0];
    return true;
}

template <typename Item, typename Parse, typename Register>
void load_kind(std::string_view extension, Parse parse, Register reg,
               std::vector<std::string>& errors) {
    // Indexes taken so far in this call. Each kind has its own call and so its own numbering: a
    // sprite and a background may share an index.
    std::map<int, std::string_view> taken;
    for (const AssetFile& f : asset_files_of_kind(extension)) {
        int index = -1;
        Item item;
        std::string error;
        if (!parse(f.path, f.text, index, item, error)) {
            errors.push_back(error);
            continue;
        }
        // The first good file keeps the index and later ones are reported. A file that failed to
        // parse has claimed nothing, so it does not block another with the same index.
        if (auto it = taken.find(index); it != taken.end()) {
            errors.push_back(std::string(f.path) + ": index " + std::to_string(index) +
                             " is taken by " + std::string(it->second));
            continue;
        }
        taken[index] = f.path;
        reg(index, std::move(item));
    }
}

}  // namespace

bool parse_sprite_asset(std::string_view path, std::string_view text, int& index, Sprite& out,
                        std::string& error) {
    return parse_picture(path, text, "sprite", true, index, out, error);
}

bool parse_background_asset(std::string_view path, std::string_view text, int& index, Sprite& out,
                            std::string& error) {
    return parse_picture(path, text, "background", false, index, out, error);
}

bool parse_font_asset(std::string_view path, std::string_view text, int& index, Font& out,
                      std::string& error) {
    Reader r(path, text);
    out = Font{};
    index = -1;
    // Blank columns added after a glyph unless the header says otherwise; a glyph 5 wide then
    // advances 6.
    int spacing = 1;
    std::string_view line;
    // Once a glyph has been read the header is closed: glyphs are checked against the height and
    // given their advance at once, so a later change would leave them inconsistent.
    bool in_glyphs = false;
    while (r.next(line)) {
        if (is_blank_or_comment(line)) continue;
        std::string_view word, rest;
        split_word(line, word, rest);
        int v = 0;
        if (word == "glyph") {
            if (out.height <= 0) return r.fail(error, "\"height N\" must come before the glyphs");
            in_glyphs = true;
            char32_t key;
            if (!parse_glyph_key(rest, key))
                return r.fail(error, "a glyph is one character, \"space\" or U+XXXX");
            // Compared by code point, so "A" and "U+41" count as the same glyph.
            if (out.glyphs.count(key))
                return r.fail(error, "glyph \"" + std::string(rest) + "\" given twice");
            std::vector<std::string_view> rows;
            if (!read_art(r, rows, max_glyph_side, error)) return false;
            // Makes the ink of each glyph exactly width * height entries, as Glyph promises to
            // whoever draws it.
            if (static_cast<int>(rows.size()) != out.height) {
                return r.fail(error, "a glyph has " + std::to_string(out.height) +
                                         " rows, this one " + std::to_string(rows.size()));
            }
            Glyph g;
            g.width = static_cast<int>(rows.front().size());
            g.advance = g.width + spacing;
            for (std::string_view row : rows) {
                for (char c : row) {
                    if (c != '.' && c != '#')
                        return r.fail(error, "glyph art is '.' (blank) and '#' (ink)");
                    g.ink.push_back(c == '#' ? 1 : 0);
                }
            }
            out.glyphs[key] = std::move(g);
        } else if (in_glyphs) {
            return r.fail(error, "the header lines come before the glyphs");
        } else if (word == "font") {
            if (rest.empty()) return r.fail(error, "a name is needed");
            out.name = std::string(rest);
        } else if (word == "index") {
            if (!parse_ints(rest, 1, &index) || index < 0 || index > 65535) {
                return r.fail(error, "index needs a whole number from 0 to 65535");
            }
        } else if (word == "height" || word == "line" || word == "spacing") {
            // Zero is allowed for spacing, where glyphs then touch, and for line, where it means
            // the same as leaving the line out.
            if (!parse_ints(rest, 1, &v) || v < 0 || v > max_glyph_side ||
                (word == "height" && v == 0)) {
                return r.fail(error, std::string(word) + " needs a whole number from " +
                                         (word == "height" ? "1" : "0") + " to " +
                                         std::to_string(max_glyph_side));
            }
            (word == "height" ? out.height : word == "line" ? out.line_height : spacing) = v;
        } else if (word == "fallback") {
            if (!parse_glyph_key(rest, out.fallback))
                return r.fail(error, "fallback is one character");
        } else {
            return r.fail(error, "unknown line \"" + std::string(word) + "\"");
        }
    }
    if (out.name.empty()) return r.fail_at_end(error, "no \"font NAME\" line");
    if (index < 0) return r.fail_at_end(error, "no \"index N\" line");
    if (out.glyphs.empty()) return r.fail_at_end(error, "no glyph");
    // Can be checked only now, as the fallback is named before its glyph is read. With no fallback
    // line it is '?', so such a font must contain that glyph. For a font that passes, Font::glyph
    // never returns null.
    if (!out.glyphs.count(out.fallback))
        return r.fail_at_end(error, "the fallback glyph is missing");
    // A font that gives no line height gets lines that follow each other without a gap.
    if (out.line_height == 0) out.line_height = out.height;
    return true;
}

// Also called by font_get at its first look-up. Loading again replaces the fonts at the bundle's
// indexes and leaves fonts at other indexes alone.
std::vector<std::string> assets_load_fonts() {
    std::vector<std::string> errors;
    load_kind<Font>(
        ".font", parse_font_asset, [](int i, Font f) { font_register(i, std::move(f)); }, errors);
    return errors;
}

// Returns the messages in loading order: sprites, backgrounds, then fonts. An empty list means
// that each file found was registered.
std::vector<std::string> assets_load_graphics() {
    std::vector<std::string> errors;
    load_kind<Sprite>(
        ".sprite", parse_sprite_asset, [](int i, Sprite s) { sprite_register(i, std::move(s)); },
        errors);
    load_kind<Sprite>(
        ".background", parse_background_asset,
        [](int i, Sprite s) { background_register(i, std::move(s)); }, errors);
    std::vector<std::string> font_errors = assets_load_fonts();
    errors.insert(errors.end(), font_errors.begin(), font_errors.end());
    return errors;
}

}  // namespace rt

// Reading room files (the format is in assets/README.md, "Rooms").
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/assets.h"
#include "runtime/room.h"

namespace rt {

namespace {

// Splits at runs of spaces and tabs, so a token is never empty and t[0][0] is fine once t has an
// element. The tokens are views into the line and stay valid only as long as the file's text does.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole token must be a number: from_chars stops at the first character it cannot use, so
// "12px" is refused by the end-pointer test. A value too large for int is refused through ec. A
// leading '+' is refused too, unlike in to_real.
bool to_int(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool to_real(std::string_view s, double& out) {
    // from_chars does not take a leading '+', so it is dropped first.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also reads "inf" and "nan"; the isfinite test keeps them out of coordinates,
    // speeds and sizes.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool to_flag(std::string_view s, bool& out) {
    if (s == "1" || s == "true") {
        out = true;
        return true;
    }
    if (s == "0" || s == "false") {
        out = false;
        return true;
    }
    return false;
}

// What the line readers share: the place in the file and the caller's error string. The caller
// must keep line_no at the line being read, since fail puts it in the message.
struct Parser {
    std::string_view source;
    int line_no = 0;
    std::string& error;

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const std::string& what) {
        error = std::string(source) + ":" + std::to_string(line_no) + ": " + what;
        return false;
    }

    // "key=value" arguments, each key at most once and from the allowed ones.
    bool pairs(const std::vector<std::string_view>& t, size_t from,
               std::map<std::string, std::string_view>& out,
               std::initializer_list<const char*> keys) {
        for (size_t i = from; i < t.size(); ++i) {
            // The first '=' splits the token, so "x=1=2" gives key x with the value "1=2", which
            // real_of then refuses. An empty value as in "x=" passes here and fails when it is
            // read as a number or a flag.
            const size_t eq = t[i].find('=');
            if (eq == std::string_view::npos || eq == 0) {
                return fail("expected key=value, found \"" + std::string(t[i]) + "\"");
            }
            const std::string key(t[i].substr(0, eq));
            bool known = false;
            for (const char* k : keys) known = known || key == k;
            if (!known) return fail("unknown setting \"" + key + "\"");
            if (out.count(key)) return fail("\"" + key + "\" is given twice");
            out[key] = t[i].substr(eq + 1);
        }
        return true;
    }

    bool real_of(const std::map<std::string, std::string_view>& m, const char* key, double& v) {
        auto it = m.find(key);
        // A key that was not given is no error: v keeps what it held, which is how the defaults in
        // RoomView and RoomBackground survive.
        if (it == m.end()) return true;
        if (!to_real(it->second, v)) return fail(std::string(key) + " must be a number");
        return true;
    }

    bool flag_of(const std::map<std::string, std::string_view>& m, const char* key, bool& v) {
        auto it = m.find(key);
        if (it == m.end()) return true;
        if (!to_flag(it->second, v)) return fail(std::string(key) + " must be 0 or 1");
        return true;
    }

    // k indexes a fixed array in the caller, so it may be used only after this returns true. With
    // a count of 8 the range is 0 to 7.
    bool slot(std::string_view s, int count, const char* what, int& k) {
        if (!to_int(s, k) || k < 0 || k >= count) {
            return fail(std::string(what) + " number must be 0 to " + std::to_string(count - 1));
        }
        return true;
    }
};

// A grid cell waiting for the legend, which may come after the grid.
struct Cell {
    char c;
    // The row's own line, kept so that a character missing from the legend is reported where it
    // stands and not at the end of the file.
    int line_no;
    double x, y;
};

}  // namespace

// One pass over the lines fills a local Room and a list of placements; the grid characters are
// turned into objects after the last line, when the whole legend is known. The first error ends
// the reading, and out is then left as it was.
bool room_parse(std::string_view text, std::string_view source, Room& out, std::string& error) {
    Parser p{source, 0, error};
    Room room;
    bool have_header = false;
    std::map<char, std::string> legend;
    // Placements in file order; grid cells hold their character until the end.
    struct Pending {
        bool is_cell;
        RoomPlacement placement;
        Cell cell;
    };
    // One list for both kinds, so that instance lines and grid cells keep their order in the file,
    // which becomes the creation order.
    std::vector<Pending> placements;
    bool in_grid = false;
    int tile_w = 16, tile_h = 16, grid_row = 0;

    size_t pos = 0;
    // With <= a text that ends in a newline gets one more, empty, line, which is skipped. On the
    // last line end is text.size(), so pos becomes one more than that and the loop ends.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++p.line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Rows are handled before the line is split, because spaces inside a row are empty cells
        // and count as columns.
        if (!line.empty() && line[0] == '|') {
            if (!in_grid) return p.fail("a grid row outside a grid (put a \"grid\" line first)");
            std::string_view row = line.substr(1);
            while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.remove_suffix(1);
            // The closing '|' is optional. It goes before the columns are walked, or it would be
            // taken for a cell.
            if (!row.empty() && row.back() == '|') row.remove_suffix(1);
            for (size_t col = 0; col < row.size(); ++col) {
                const char c = row[col];
                if (c == '.' || c == ' ') continue;
                // The position is fixed now, with the tile size of the current grid, so a later
                // grid line cannot move it. With "grid 16 24" the cell in column 2 of the second
                // row lands at (32, 24).
                placements.push_back({true,
                                      {},
                                      {c, p.line_no, static_cast<double>(col) * tile_w,
                                       static_cast<double>(grid_row) * tile_h}});
            }
            ++grid_row;
            continue;
        }
        // Any line that is not a row ends the grid, even a blank one or a comment; further rows
        // then need a new grid line.
        in_grid = false;

        const auto t = split(line);
        // Only the first token can start a comment, so '#' is still free as a legend character.
        if (t.empty() || t[0][0] == '#') continue;
        const std::string_view kw = t[0];
        if (!have_header && kw != "room")
            return p.fail("a room file starts with \"room INDEX NAME\"");

        if (kw == "room") {
            if (have_header) return p.fail("a second \"room\" line");
            if (t.size() != 3) return p.fail("expected \"room INDEX NAME\"");
            if (!to_int(t[1], room.index) || room.index < 0) {
                return p.fail("the room index must be a whole number, 0 or more");
            }
            room.name = std::string(t[2]);
            have_header = true;
        } else if (kw == "size") {
            if (t.size() != 3 || !to_int(t[1], room.width) || !to_int(t[2], room.height) ||
                room.width < 1 || room.height < 1 || room.width > 100000 || room.height > 100000) {
                return p.fail("expected \"size WIDTH HEIGHT\" in whole pixels, 1 to 100000");
            }
        } else if (kw == "speed") {
            if (t.size() != 2 || !to_real(t[1], room.speed) || room.speed <= 0 ||
                room.speed > 10000) {
                return p.fail("expected \"speed STEPS_PER_SECOND\" above 0");
            }
        } else if (kw == "code") {
            if (t.size() != 2) return p.fail("expected \"code NAME\"");
            room.code = std::string(t[1]);
        } else if (kw == "view") {
            int k;
            if (t.size() < 2) return p.fail("expected \"view K x= y= w= h= visible=\"");
            if (!p.slot(t[1], view_count, "the view", k)) return false;
            std::map<std::string, std::string_view> m;
            RoomView& v = room.views[k];
            // Naming a view turns it on, though the default is off; visible=0 on the same line
            // turns it off again.
            v.visible = true;
            // The order matters: pairs must fill m before the readers look in it, and || stops at
            // the first failure, so the error text is that of the first problem.
            if (!p.pairs(t, 2, m, {"x", "y", "w", "h", "visible"}) || !p.real_of(m, "x", v.x) ||
                !p.real_of(m, "y", v.y) || !p.real_of(m, "w", v.w) || !p.real_of(m, "h", v.h) ||
                !p.flag_of(m, "visible", v.visible)) {
                return false;
            }
            if (v.w <= 0 || v.h <= 0) return p.fail("a view's w and h must be above 0");
            room.views_enabled = true;
        } else if (kw == "background") {
            int k;
            if (t.size() < 2) return p.fail("expected \"background K picture= ...\"");
            if (!p.slot(t[1], background_count, "the background", k)) return false;
            std::map<std::string, std::string_view> m;
            RoomBackground& b = room.backgrounds[k];
            b.visible = true;
            // Read as a real because real_of gives only those, then checked below to be whole: 3
            // passes, 2.5 does not. The range check also keeps the cast to int in bounds.
            double picture = -1;
            if (!p.pairs(t, 2, m,
                         {"picture", "x", "y", "hspeed", "vspeed", "visible", "htiled", "vtiled",
                          "foreground"}) ||
                !p.real_of(m, "picture", picture) || !p.real_of(m, "x", b.x) ||
                !p.real_of(m, "y", b.y) || !p.real_of(m, "hspeed", b.hspeed) ||
                !p.real_of(m, "vspeed", b.vspeed) || !p.flag_of(m, "visible", b.visible) ||
                !p.flag_of(m, "htiled", b.htiled) || !p.flag_of(m, "vtiled", b.vtiled) ||
                !p.flag_of(m, "foreground", b.foreground)) {
                return false;
            }
            if (picture != std::floor(picture) || picture < -1 || picture > 1e6) {
                return p.fail("picture must be a background index (or -1)");
            }
            b.picture = static_cast<int>(picture);
        } else if (kw == "legend") {
            if (t.size() != 3 || t[1].size() != 1)
                return p.fail("expected \"legend CHARACTER OBJECT\"");
            const char c = t[1][0];
            if (c == '.' || c == '|') return p.fail("'.' is an empty cell and '|' marks a row");
            if (legend.count(c)) return p.fail(std::string("'") + c + "' is in the legend twice");
            legend[c] = std::string(t[2]);
        } else if (kw == "grid") {
            bool ok = (t.size() == 2 || t.size() == 3) && to_int(t[1], tile_w);
            // One number means square tiles; a second one replaces the height.
            tile_h = tile_w;
            if (ok && t.size() == 3) ok = to_int(t[2], tile_h);
            if (!ok || tile_w < 1 || tile_h < 1 || tile_w > 4096 || tile_h > 4096) {
                return p.fail(
                    "expected \"grid TILE_WIDTH [TILE_HEIGHT]\" in whole pixels, 1 to 4096");
            }
            in_grid = true;
            // Each grid starts again at the top left of the room, so a second grid lies over the
            // first and does not continue below it.
            grid_row = 0;
        } else if (kw == "instance") {
            RoomPlacement pl;
            if (t.size() < 4 || t.size() > 5 || !to_real(t[2], pl.x) || !to_real(t[3], pl.y)) {
                return p.fail("expected \"instance OBJECT X Y [CODE]\"");
            }
            pl.object = std::string(t[1]);
            if (t.size() == 5) pl.code = std::string(t[4]);
            placements.push_back({false, std::move(pl), {}});
        } else {
            return p.fail("unknown line \"" + std::string(kw) + "\"");
        }
    }
    if (!have_header) {
        // Only blank lines and comments were read, and line_no now stands at the end of the text;
        // the message points to the top instead.
        p.line_no = 1;
        return p.fail("a room file starts with \"room INDEX NAME\"");
    }
    // Cells come out row by row and left to right, without creation code. A legend entry that no
    // cell uses is accepted.
    for (Pending& pd : placements) {
        if (!pd.is_cell) {
            room.instances.push_back(std::move(pd.placement));
            continue;
        }
        auto it = legend.find(pd.cell.c);
        if (it == legend.end()) {
            p.line_no = pd.cell.line_no;
            return p.fail(std::string("'") + pd.cell.c + "' is not in the legend");
        }
        room.instances.push_back({it->second, pd.cell.x, pd.cell.y, ""});
    }
    out = std::move(room);
    return true;
}

bool rooms_load_assets(std::string& error) {
    // Index to the file that took it. room_add replaces a room with the same index without a word,
    // so two files that claim one index must be caught before it is called.
    std::map<int, std::string> seen;
    for (const AssetFile& f : asset_files_of_kind(".room")) {
        Room r;
        // Rooms added before a failing file stay in the table.
        if (!room_parse(f.text, f.path, r, error)) return false;
        auto it = seen.find(r.index);
        if (it != seen.end()) {
            error = std::string(f.path) + ": room index " + std::to_string(r.index) +
                    " is also used by " + it->second;
            return false;
        }
        seen[r.index] = std::string(f.path);
        room_add(std::move(r));
    }
    return true;
}

}  // namespace rt

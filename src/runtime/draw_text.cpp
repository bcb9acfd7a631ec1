/*
 * Lays text out into lines with the font in force, then either paints the glyphs as filled
 * rectangles or measures the lines. Drawing and measuring share the same font choice, wrap limit
 * and line pitch, so a measured size matches what is drawn under the same font state. Alignment
 * shifts the block vertically as a whole, but each line horizontally by its own width.
 */
#include <cmath>

#include "runtime/draw.h"
#include "runtime/draw_target.h"
#include "runtime/font.h"

namespace rt {

namespace {

// The font in force: the state's, else font 0 (the game's default), else none.
const Font* state_font() {
    const Font* f = font_get(draw_get_font());
    return f ? f : font_get(0);
}

int wrap_of(double width) {
    // The negated test sends NaN to no wrapping along with negative widths.
    if (!(width >= 0)) return -1;
    // Capped before the cast, since converting a double beyond int's range is undefined.
    return width > 1e9 ? 1000000000 : static_cast<int>(std::floor(width));
}

double pitch_of(const Font& f, double sep) {
    // Zero is a real pitch and puts every line at the same height; any negative value, not just
    // -1, means the font's own.
    return sep < 0 || std::isnan(sep) ? f.line_height : sep;
}

// The glyph's ink at (x, y) of caller coordinates, each ink pixel a unit square there.
void draw_glyph(const draw_internal::Target& t, const Font& f, const Glyph& g, double x, double y,
                std::uint32_t colour, const raster::Paint& paint) {
    raster::Canvas c = t.canvas;
    // Without scaling an ink pixel is exactly one canvas pixel, so the glyph is placed once and
    // then stepped in whole pixels.
    if (t.sx == 1 && t.sy == 1) {
        const int bx = raster::first_centre_at(t.tx(x)), by = raster::first_centre_at(t.ty(y));
        if (bx >= c.w || by >= c.h || bx + g.width <= 0 || by + f.height <= 0) return;
        // Each stretch of ink along a row at once: every pixel of it blends alike.
        for (int row = 0; row < f.height; ++row) {
            const std::uint8_t* ink = g.ink.data() + static_cast<std::size_t>(row) * g.width;
            for (int col = 0; col < g.width; ++col) {
                if (!ink[col]) continue;
                // Ink 0 1 1 0 1 gives two fills, columns 1..2 and 4..4; col stops on the stretch's
                // last pixel and the loop's own step moves past it.
                const int first = col;
                while (col + 1 < g.width && ink[col + 1]) ++col;
                raster::fill_rect(c, bx + first, by + row, bx + col, by + row, colour, paint);
            }
        }
        return;
    }
    for (int row = 0; row < f.height; ++row) {
        // Each row ends one pixel before the next one starts, both taken from the same edge, so
        // scaled ink neither overlaps, which would blend translucent text twice, nor leaves gaps.
        const int y0 = raster::first_centre_at(t.ty(y + row)),
                  y1 = raster::first_centre_at(t.ty(y + row + 1)) - 1;
        for (int col = 0; col < g.width; ++col) {
            if (!g.ink[static_cast<std::size_t>(row) * g.width + col]) continue;
            const int x0 = raster::first_centre_at(t.tx(x + col)),
                      x1 = raster::first_centre_at(t.tx(x + col + 1)) - 1;
            raster::fill_rect(c, x0, y0, x1, y1, colour, paint);
        }
    }
}

void text_draw(double x, double y, std::string_view text, double sep, double width) {
    const Font* f = state_font();
    const draw_internal::Target* t = draw_internal::current_target();
    if (!f || !t || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e8 ||
        std::fabs(y) > 1e8)
        return;
    const std::vector<TextLine> lines = text_layout(*f, text, wrap_of(width));
    const double pitch = pitch_of(*f, sep);
    const double block = pitch * static_cast<double>(lines.size());
    const int valign = draw_get_valign(), halign = draw_get_halign();
    // Three lines at pitch 15 make a block of 45: middle starts 22 above y, bottom 45 above.
    // Flooring keeps whole-number positions whole.
    double line_y = valign == fa_middle   ? y - std::floor(block / 2)
                    : valign == fa_bottom ? y - block
                                          : y;
    const std::uint32_t colour = draw_internal::state_colour();
    const raster::Paint paint = draw_internal::state_paint();
    if (paint.alpha <= 0) return;
    for (const TextLine& line : lines) {
        double pen = halign == fa_center  ? x - std::floor(line.width / 2.0)
                     : halign == fa_right ? x - line.width
                                          : x;
        for (char32_t ch : line.chars) {
            const Glyph* g = f->glyph(ch);
            // A character without a glyph is skipped and does not move the pen.
            if (!g) continue;
            draw_glyph(*t, *f, *g, pen, line_y, colour, paint);
            pen += g->advance;
        }
        line_y += pitch;
    }
}

int measure_width(std::string_view text, double width) {
    const Font* f = state_font();
    if (!f) return 0;
    int w = 0;
    // The widest line decides; without a font the result is 0.
    for (const TextLine& line : text_layout(*f, text, wrap_of(width))) w = std::max(w, line.width);
    return w;
}

int measure_height(std::string_view text, double sep, double width) {
    const Font* f = state_font();
    if (!f) return 0;
    // The last line counts a full pitch too: 3 lines with sep 20 measure 60, whatever the glyphs'
    // height.
    const double h =
        pitch_of(*f, sep) * static_cast<double>(text_layout(*f, text, wrap_of(width)).size());
    return static_cast<int>(std::floor(std::min(h, 1e9)));
}

}  // namespace

void draw_text(double x, double y, std::string_view text) {
    text_draw(x, y, text, -1, -1);
}

void draw_text_ext(double x, double y, std::string_view text, double sep, double width) {
    text_draw(x, y, text, sep, width);
}

int string_width(std::string_view text) {
    return measure_width(text, -1);
}
int string_height(std::string_view text) {
    return measure_height(text, -1, -1);
}
// Line spacing has no effect on width, so sep is ignored.
int string_width_ext(std::string_view text, double /*sep*/, double width) {
    return measure_width(text, width);
}
int string_height_ext(std::string_view text, double sep, double width) {
    return measure_height(text, sep, width);
}

}  // namespace rt

// Whether a screenshot shows a menu text exactly: the text is drawn here as the menus draw their
// items and captions (the large font, centred on x, its top at y, white) and its white pixels
// are compared with the screenshot's white pixels in the same rows.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "e2e/picture.h"
#include "runtime/draw.h"
#include "runtime/graphics_assets.h"

namespace e2e {

constexpr int menu_font = 1;
constexpr int menu_line = 18;

// The top row of item i of a page of n items, as the menu engine centres them, and of a caption.
inline int item_y(int i, int n) {
    return 85 - (n * menu_line) / 2 + menu_line * i;
}
constexpr int caption_y = 12;

using Pixels = std::set<std::pair<int, int>>;

inline Pixels white_pixels(const Picture& p, int top, int bottom) {
    Pixels out;
    for (int y = top; y <= bottom && y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) == 0xFFFFFF) out.insert({x, y});
        }
    }
    return out;
}

// The white pixels of the text drawn alone on a black frame (centred on x, or starting or
// ending at x).
inline Pixels text_pixels(const std::string& text, int x, int y, int halign = rt::fa_center,
                          int font = menu_font) {
    static const bool fonts_loaded = rt::assets_load_fonts().empty();
    if (!fonts_loaded) return {};
    rt::renderer_set_rasterize(true);
    rt::draw_begin_room(0, 0);
    rt::draw_clear(rt::c_black);
    rt::draw_set_font(font);
    rt::draw_set_halign(halign);
    rt::draw_set_valign(rt::fa_top);
    rt::draw_set_colour(rt::c_white);
    rt::draw_set_alpha(1);
    rt::draw_text(x, y, text);
    const std::uint32_t* px = rt::framebuffer_pixels();
    Pixels out;
    for (int row = y; row < y + menu_line && row < rt::framebuffer_h; ++row) {
        for (int col = 0; col < rt::framebuffer_w; ++col) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(&px[row * rt::framebuffer_w + col]);
            if (b[0] == 255 && b[1] == 255 && b[2] == 255) out.insert({col, row});
        }
    }
    rt::draw_end_frame();
    return out;
}

// Whether the menus write that label in the small font: they do where the menu font's line
// would not fit on the screen with two pixels to spare at each edge.
inline bool label_is_small(const std::string& text) {
    static const bool fonts_loaded = rt::assets_load_fonts().empty();
    if (!fonts_loaded) return false;
    rt::draw_set_font(menu_font);
    return rt::string_width(text) > rt::framebuffer_w - 4;
}

// True when the rows of a menu line at y show exactly the text, centred on the screen (a label
// too wide for the menu font in the small font, in the middle of the row, as the menus place it).
inline bool shows_text(const Picture& p, const std::string& text, int y) {
    const bool small = label_is_small(text);
    int drop = 0;
    if (small) {
        rt::draw_set_font(0);
        drop = (menu_line - rt::string_height("Q")) / 2;
    }
    const Pixels want = small ? text_pixels(text, p.width / 2, y + drop, rt::fa_center, 0)
                              : text_pixels(text, p.width / 2, y);
    return !want.empty() && white_pixels(p, y, y + menu_line - 1) == want;
}

// True when the menu row at some y between y0 and y1 shows exactly the text, centred: for pages
// whose rows do not start where the main page's do.
inline bool shows_text_between(const Picture& p, const std::string& text, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
        if (shows_text(p, text, y)) return true;
    }
    return false;
}

}  // namespace e2e

namespace e2e {

// True when the rows of a menu line at y show a text that starts with `head` and ends with
// `tail`, whatever stands between them (a number this check cannot know, such as a trip time).
inline bool shows_text_framed(const Picture& p, const std::string& head, const std::string& tail,
                              int y) {
    const Pixels seen = white_pixels(p, y, y + menu_line - 1);
    const Pixels h = text_pixels(head, 0, y, rt::fa_left);
    const Pixels t = text_pixels(tail, rt::framebuffer_w - 1, y, rt::fa_right);
    if (seen.empty() || h.empty() || t.empty()) return false;
    auto min_x = [](const Pixels& s) {
        int m = 1 << 30;
        for (const auto& q : s) m = q.first < m ? q.first : m;
        return m;
    };
    auto max_x = [](const Pixels& s) {
        int m = -1;
        for (const auto& q : s) m = q.first > m ? q.first : m;
        return m;
    };
    const int dh = min_x(seen) - min_x(h);
    for (const auto& q : h) {
        if (!seen.count({q.first + dh, q.second})) return false;
    }
    const int dt = max_x(seen) - max_x(t);
    for (const auto& q : t) {
        if (!seen.count({q.first + dt, q.second})) return false;
    }
    return true;
}

}  // namespace e2e

namespace e2e {

// True when some row of the picture shows the text in that font (starting at x, or centred on
// it, give or take a few pixels, as a shaking screen moves it) as white pixels over whatever
// else is drawn there, such as a line of the chat log or a message box over a level.
inline bool shows_text_over(const Picture& p, const std::string& text, int font, int x,
                            int halign = rt::fa_left) {
    constexpr int shake = 8;
    const Pixels want = text_pixels(text, x, 0, halign, font);
    if (want.empty()) return false;
    int height = 0;
    for (const auto& q : want) height = q.second + 1 > height ? q.second + 1 : height;
    for (int dx = -shake; dx <= shake; ++dx) {
        for (int dy = 0; dy + height <= p.height; ++dy) {
            bool all = true;
            for (const auto& q : want) {
                const int px = q.first + dx;
                if (px < 0 || px >= p.width || p.at(px, q.second + dy) != 0xFFFFFF) {
                    all = false;
                    break;
                }
            }
            if (all) return true;
        }
    }
    return false;
}

}  // namespace e2e

// Small pictures for the renderer's tests: sprites and fonts made from character art, and a
// fixture that starts each test on a black framebuffer with the draw state at its defaults.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/background.h"
#include "runtime/draw.h"
#include "runtime/font.h"
#include "runtime/sprite.h"
#include "runtime/surface.h"

namespace draw_test {

constexpr rt::Pixel black = 0xFF000000u;
constexpr rt::Pixel R = 0xFF0000FFu, G = 0xFF00FF00u, B = 0xFFFF0000u, W = 0xFFFFFFFFu;

inline rt::Pixel rgba(int r, int g, int b, int a = 255) {
    return static_cast<rt::Pixel>(r) | (static_cast<rt::Pixel>(g) << 8) |
           (static_cast<rt::Pixel>(b) << 16) | (static_cast<rt::Pixel>(a) << 24);
}

// Frames of art; '.' is transparent, other characters come from the palette (default: R G B W).
inline rt::Sprite make_sprite(const std::vector<std::vector<std::string>>& frames, int xo = 0,
                              int yo = 0,
                              std::map<char, rt::Pixel> palette = {
                                  {'R', R}, {'G', G}, {'B', B}, {'W', W}}) {
    rt::Sprite s;
    s.name = "test";
    s.height = static_cast<int>(frames.at(0).size());
    s.width = static_cast<int>(frames.at(0).at(0).size());
    s.xorigin = xo;
    s.yorigin = yo;
    palette['.'] = 0;
    for (const auto& art : frames) {
        std::vector<rt::Pixel> px;
        for (const std::string& row : art) {
            for (char c : row) px.push_back(palette.at(c));
        }
        s.frames.push_back(std::move(px));
    }
    rt::sprite_fit_mask(s);
    return s;
}

// A font whose glyphs are given as art rows ('#' ink), spacing 1.
inline rt::Font make_font(int height, int line,
                          const std::map<char32_t, std::vector<std::string>>& glyphs) {
    rt::Font f;
    f.name = "test";
    f.height = height;
    f.line_height = line;
    for (const auto& [c, art] : glyphs) {
        rt::Glyph g;
        g.width = static_cast<int>(art.at(0).size());
        g.advance = g.width + 1;
        for (const std::string& row : art) {
            for (char ch : row) g.ink.push_back(ch == '#');
        }
        f.glyphs[c] = std::move(g);
    }
    return f;
}

class DrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::draw_reset_state();
        rt::renderer_set_rasterize(true);
        rt::display_set_gui_size(0, 0);
        rt::draw_begin_room(0, 0);
        rt::draw_clear(rt::c_black);
    }
    void TearDown() override {
        rt::draw_end_frame();
        rt::draw_reset_state();
    }
    static rt::Pixel at(int x, int y) {
        return rt::framebuffer_pixels()[static_cast<std::size_t>(y) * rt::framebuffer_width() + x];
    }
    // The rows y0..y1 of columns x0..x1 as characters from the legend (pixel -> char); '?'
    // for a pixel not in it. Makes failures readable.
    static std::vector<std::string> grab(
        int x0, int y0, int x1, int y1,
        const std::map<rt::Pixel, char>& legend = {
            {black, '.'}, {R, 'R'}, {G, 'G'}, {B, 'B'}, {W, 'W'}}) {
        std::vector<std::string> rows;
        for (int y = y0; y <= y1; ++y) {
            std::string row;
            for (int x = x0; x <= x1; ++x) {
                auto it = legend.find(at(x, y));
                row.push_back(it == legend.end() ? '?' : it->second);
            }
            rows.push_back(row);
        }
        return rows;
    }
};

}  // namespace draw_test

// Runs: a frame's rows cut into opaque and translucent stretches, and the blits that skip the
// transparent gaps and copy opaque stretches whole. They must draw exactly what a blit that
// looks at every pixel draws, whatever the paint, canvas, mirroring, scale and clipping.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/raster.h"
#include "runtime/sprite.h"

namespace {

using rt::Pixel;

TEST(FrameRuns, CutsRowsAtTransparentGapsAndOpacityChanges) {
    const Pixel o = 0xFF102030u, h = 0x80102030u, t = 0x00FFFFFFu;  // opaque, half, transparent
    const std::vector<Pixel> frame = {
        t, o, o, h, t, o,  // two runs and a one-pixel run
        t, t, t, t, t, t,  // nothing
        h, h, o, o, o, o,  // translucent then opaque to the edge
    };
    const rt::FrameRuns f = rt::frame_runs(frame, 6, 3);
    ASSERT_EQ(f.row_start, (std::vector<std::uint32_t>{0, 3, 3, 5}));
    const struct {
        int start, length;
        bool opaque;
    } want[] = {{1, 2, true}, {3, 1, false}, {5, 1, true}, {0, 2, false}, {2, 4, true}};
    ASSERT_EQ(f.runs.size(), std::size(want));
    for (size_t i = 0; i < f.runs.size(); ++i) {
        EXPECT_EQ(f.runs[i].start, want[i].start) << i;
        EXPECT_EQ(f.runs[i].length, want[i].length) << i;
        EXPECT_EQ(f.runs[i].opaque, want[i].opaque) << i;
    }
    EXPECT_FALSE(f.solid);
}

// Solid: every pixel opaque. Keyed: none translucent (each opaque or transparent).
TEST(FrameRuns, SolidOnlyWhenEveryPixelIsOpaqueKeyedWhenNoneIsTranslucent) {
    const Pixel o = 0xFF102030u, h = 0xFE102030u, t = 0x00102030u;
    const struct {
        std::vector<Pixel> px;
        int w, h;
        bool solid, keyed;
    } cases[] = {
        {{o, o, o, o, o, o}, 3, 2, true, true},
        {{o}, 1, 1, true, true},
        {{o, o, o, o, o, h}, 3, 2, false, false},  // one pixel short of opaque
        {{o, o, o, t, o, o}, 3, 2, false, true},   // a gap
        {{t, t, t, t}, 2, 2, false, true},         // nothing at all
        {{t, 0x01FFFFFFu, t, o}, 2, 2, false, false},
        {{o, o, o}, 3, 2, false, false},  // fewer pixels than the size says
        {{}, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const rt::FrameRuns f = rt::frame_runs(c.px, c.w, c.h);
        EXPECT_EQ(f.solid, c.solid) << c.w << "x" << c.h;
        EXPECT_EQ(f.keyed, c.keyed) << c.w << "x" << c.h;
    }
}

std::uint32_t next(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

TEST(FrameRuns, SpanBlitsDrawWhatPixelBlitsDraw) {
    // A picture with transparent gaps, opaque stretches and translucent pixels in every row.
    constexpr int w = 13, h = 9, cw = 20, ch = 14;
    std::uint32_t seed = 7;
    std::vector<Pixel> px(w * h);
    for (Pixel& p : px) {
        const std::uint32_t roll = next(seed) % 10;
        const std::uint32_t a = roll < 3 ? 0 : roll < 8 ? 255 : 1 + next(seed) % 254;
        p = (next(seed) & 0xFFFFFF) | (a << 24);
    }
    const rt::FrameRuns runs = rt::frame_runs(px, w, h);
    const rt::raster::Image by_pixel{px.data(), w, h}, by_run{px.data(), w, h, &runs};

    const rt::raster::Paint paints[] = {
        {0xFFFFFF, 255, rt::raster::blend_normal}, {0x80C0FF, 255, rt::raster::blend_normal},
        {0xFFFFFF, 100, rt::raster::blend_normal}, {0x4080FF, 180, rt::raster::blend_normal},
        {0xFFFFFF, 255, rt::raster::blend_add},    {0x80FF40, 90, rt::raster::blend_add},
    };
    // Whole, and clipped at each edge and corner, and wholly off the canvas.
    const double spots[][2] = {{3, 2},     {-5, 3},     {12, 4},     {2, -4}, {4, 10},
                               {-6, -5},   {15, 11},    {-20, 0},    {30, 3}, {0, 40},
                               {3.3, 2.7}, {-4.6, 5.5}, {9.5, -2.25}};
    for (const bool opaque : {true, false}) {
        for (const auto& paint : paints) {
            for (const auto& spot : spots) {
                for (const double xs : {1.0, -1.0, 2.0, -3.0, 0.5, -0.7, 1.37}) {
                    for (const double ys : {1.0, -1.0, 1.5}) {
                        std::vector<Pixel> a(cw * ch), b(cw * ch);
                        for (size_t i = 0; i < a.size(); ++i) {
                            a[i] = b[i] = opaque ? (next(seed) | 0xFF000000u) : next(seed) << 4;
                        }
                        rt::raster::Canvas ca{a.data(), cw, ch, opaque},
                            cb{b.data(), cw, ch, opaque};
                        rt::raster::blit(ca, by_pixel, spot[0], spot[1], 4, 3, xs, ys, 0, paint);
                        rt::raster::blit(cb, by_run, spot[0], spot[1], 4, 3, xs, ys, 0, paint);
                        ASSERT_EQ(a, b)
                            << "opaque " << opaque << " tint " << paint.tint << " alpha "
                            << paint.alpha << " blend " << paint.blend << " at " << spot[0] << ","
                            << spot[1] << " scale " << xs << "," << ys;
                    }
                }
            }
        }
    }
}

}  // namespace

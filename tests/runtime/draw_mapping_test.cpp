// Which picture pixel lands on which canvas pixel. The blits step through the picture in fixed
// point, skip transparent gaps, repeat rows and read the middle of a turned row without
// clamping; all of that must land exactly the texels that the plain mapping below lands: per
// canvas row, the span of pixels whose centres map inside the picture, then the texel stepped
// to from the span's first pixel in 16.16 fixed point, clamped to the picture. Each texel it
// lands is drawn alone by a one-pixel blit with the same paint, so the blends are the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/raster.h"
#include "runtime/real.h"
#include "runtime/sprite.h"

namespace {

using rt::Pixel;

double clamp_span(double v) {
    if (!(v >= -1e9)) return -1e9;
    return v > 1e9 ? 1e9 : v;
}

// The pixels [lo, hi] of a row whose t = px + 0.5 - origin has 0 <= a * t + b < size.
void narrow(double a, double b, double size, double origin, int& lo, int& hi) {
    if (a == 0.0) {
        if (!(b >= 0.0 && b < size)) hi = lo - 1;
        return;
    }
    const double t0 = -b * (1.0 / a), t1 = (size - b) * (1.0 / a);
    double l, h;
    if (a > 0) {
        l = std::ceil(clamp_span(t0 + origin - 0.5));
        h = std::ceil(clamp_span(t1 + origin - 0.5)) - 1;
    } else {
        h = std::floor(clamp_span(t0 + origin - 0.5));
        l = std::floor(clamp_span(t1 + origin - 0.5)) + 1;
    }
    if (l > lo) lo = l > hi ? hi + 1 : static_cast<int>(l);
    if (h < hi) hi = h < lo ? lo - 1 : static_cast<int>(h);
}

struct Place {
    double x, y, xo, yo, xs, ys, angle;
};

// For every canvas pixel, the index of the picture pixel that lands there, or -1.
std::vector<int> mapping(int cw, int ch, int iw, int ih, const Place& p) {
    std::vector<int> out(static_cast<std::size_t>(cw) * ch, -1);
    const bool unturned = p.angle == 0.0 || std::fmod(p.angle, 360.0) == 0.0;
    if (unturned && std::fabs(p.xs) == 1.0 && std::fabs(p.ys) == 1.0) {
        const bool mx = p.xs < 0, my = p.ys < 0;
        const int dx = mx ? static_cast<int>(std::floor(p.x + p.xo - 0.5))
                          : rt::raster::first_centre_at(p.x - p.xo);
        const int dy = my ? static_cast<int>(std::floor(p.y + p.yo - 0.5))
                          : rt::raster::first_centre_at(p.y - p.yo);
        for (int py = 0; py < ch; ++py) {
            for (int px = 0; px < cw; ++px) {
                const int u = mx ? dx - px : px - dx, v = my ? dy - py : py - dy;
                if (u >= 0 && u < iw && v >= 0 && v < ih) out[py * cw + px] = v * iw + u;
            }
        }
        return out;
    }
    const double cs = rt::dcos(p.angle), sn = rt::dsin(p.angle);
    const double ua = cs / p.xs, ub = -sn / p.xs, va = sn / p.ys, vb = cs / p.ys;
    double miny = 0, maxy = 0;
    for (int k = 0; k < 4; ++k) {
        const double pu = ((k & 1) ? iw : 0) - p.xo, pv = ((k & 2) ? ih : 0) - p.yo;
        const double cy = p.y - pu * p.xs * sn + pv * p.ys * cs;
        if (k == 0 || cy < miny) miny = cy;
        if (k == 0 || cy > maxy) maxy = cy;
    }
    const int r0 = static_cast<int>(std::max(0.0, std::floor(miny) - 1));
    const int r1 = static_cast<int>(std::min<double>(ch - 1, std::ceil(maxy) + 1));
    const std::int64_t du = std::llround(ua * 65536.0), dv = std::llround(va * 65536.0);
    const auto fixed = [](double v) {
        return static_cast<std::int64_t>(std::floor(std::clamp(v * 65536.0, -1e12, 1e12)));
    };
    for (int py = r0; py <= r1; ++py) {
        const double ty = py + 0.5 - p.y;
        const double bu = ub * ty + p.xo, bv = vb * ty + p.yo;
        int lo = 0, hi = cw - 1;
        narrow(ua, bu, iw, p.x, lo, hi);
        narrow(va, bv, ih, p.x, lo, hi);
        if (lo > hi) continue;
        const double t = lo + 0.5 - p.x;
        std::int64_t u = fixed(ua * t + bu), v = fixed(va * t + bv);
        for (int px = lo; px <= hi; ++px, u += du, v += dv) {
            const std::int64_t iu = std::clamp<std::int64_t>(u >> 16, 0, iw - 1);
            const std::int64_t iv = std::clamp<std::int64_t>(v >> 16, 0, ih - 1);
            out[py * cw + px] = static_cast<int>(iv * iw + iu);
        }
    }
    return out;
}

std::uint32_t next(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

enum Gaps { none, holes, stripes, solid, keyed };

// A picture of w x h: a round shape of distinct opaque colours with transparent corners, a
// ring of translucent pixels and, inside, transparent pixels scattered (holes) or every
// third column transparent (stripes: many runs a row); or opaque throughout (solid); or
// with holes and no translucent pixel at all (keyed: each texel taken whole or not at all).
std::vector<Pixel> picture(int w, int h, Gaps gaps, std::uint32_t& seed) {
    std::vector<Pixel> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            const double r = dx * dx + dy * dy;
            std::uint32_t a = r < 0.16 ? 255 : r < 0.25 ? 1 + next(seed) % 254 : 0;
            if (gaps == keyed && a != 255) a = 0;
            if ((gaps == holes || gaps == keyed) && a == 255 && next(seed) % 7 == 0) a = 0;
            if (gaps == stripes && a == 255 && x % 3 == 2) a = 0;
            if (gaps == solid || w * h <= 4) a = 255;  // the smallest pictures whole
            px[y * w + x] = (next(seed) & 0xFFFFFF) | (a << 24);
        }
    }
    return px;
}

// The blit of the picture at p on a canvas of cw x ch in every way (paint, kind of canvas, runs
// known or not) against the texels of the plain mapping, each drawn alone by a one-pixel blit.
void expect_lands_the_mapping(int cw, int ch, const std::vector<Pixel>& px, int w, int h,
                              const Place& p, std::uint32_t& seed) {
    const rt::FrameRuns runs = rt::frame_runs(px, w, h);
    const std::vector<int> map = mapping(cw, ch, w, h, p);
    const struct {
        rt::raster::Paint paint;
        bool opaque, with_runs;
    } ways[] = {
        {{0xFFFFFF, 255, rt::raster::blend_normal}, true, true},
        {{0xFFFFFF, 255, rt::raster::blend_normal}, true, false},
        {{0xFFFFFF, 255, rt::raster::blend_normal}, false, true},
        {{0x80C0FF, 200, rt::raster::blend_normal}, true, true},
        {{0xFFFFFF, 255, rt::raster::blend_add}, false, false},
    };
    for (const auto& way : ways) {
        std::vector<Pixel> got(cw * ch), want(cw * ch);
        for (std::size_t i = 0; i < got.size(); ++i) {
            got[i] = want[i] = way.opaque ? next(seed) | 0xFF000000u : next(seed) << 4;
        }
        rt::raster::Canvas cg{got.data(), cw, ch, way.opaque};
        rt::raster::Canvas cwant{want.data(), cw, ch, way.opaque};
        const rt::raster::Image img{px.data(), w, h, way.with_runs ? &runs : nullptr};
        rt::raster::blit(cg, img, p.x, p.y, p.xo, p.yo, p.xs, p.ys, p.angle, way.paint);
        for (int i = 0; i < cw * ch; ++i) {
            if (map[i] < 0) continue;
            const rt::raster::Image one{&px[map[i]], 1, 1};
            rt::raster::blit(cwant, one, i % cw, i / cw, 0, 0, 1, 1, 0, way.paint);
        }
        ASSERT_EQ(got, want) << w << "x" << h << " at " << p.x << "," << p.y << " origin " << p.xo
                             << "," << p.yo << " scale " << p.xs << "," << p.ys << " angle "
                             << p.angle << " tint " << way.paint.tint << " blend "
                             << way.paint.blend << " opaque " << way.opaque << " runs "
                             << way.with_runs;
    }
}

TEST(BlitMapping, EveryBlitLandsTheTexelsOfThePlainMapping) {
    constexpr int cw = 48, ch = 40;
    struct Size {
        int w, h;
        Gaps gaps;
    };
    const Size sizes[] = {{1, 1, none},     {2, 2, none},    {16, 16, none},
                          {13, 9, holes},   {40, 3, none},   {5, 23, holes},
                          {40, 6, stripes}, {17, 11, solid}, {19, 14, keyed}};
    const double scales[][2] = {{1, 1},     {-1, 1},     {1, -1},      {-1, -1},   {2, 2},
                                {-2, 2},    {3, -3},     {0.5, 0.5},   {1.5, 1.5}, {-1.5, 2},
                                {0.25, 1},  {1.37, 0.7}, {-0.7, -1.3}, {4, 1},     {0.01, 1},
                                {7.5, 0.3}, {2e5, -3e4}, {1e-5, 2}};
    const double angles[] = {0,   90,   180,   270,        -90,         360,   45,     30,
                             300, 1e-9, 179.5, 89.9999999, 270.0000001, 1e300, -1e-300};
    // Inside, fractional, and over each edge of the canvas.
    const double spots[][2] = {{20, 18}, {20.5, 18.5}, {21.3, 17.8}, {-3, 18},    {45, 20},
                               {22, -4}, {24, 38},     {-7.4, -6.6}, {46.2, 39.9}};
    std::uint32_t seed = 11;
    int checked = 0;
    for (const Size& size : sizes) {
        const std::vector<Pixel> px = picture(size.w, size.h, size.gaps, seed);
        for (const auto& sc : scales) {
            for (const double angle : angles) {
                for (const auto& spot : spots) {
                    const Place p{spot[0], spot[1], size.w / 2.0, size.h / 3.0,
                                  sc[0],   sc[1],   angle};
                    expect_lands_the_mapping(cw, ch, px, size.w, size.h, p, seed);
                    if (HasFatalFailure()) return;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// Quarter and half turns at unit scale placed on whole fractions of a pixel (halves, quarters,
// 65536ths) land whole picture columns and rows; over every edge of the canvas, with origins
// inside, on and beyond the picture, flipped either way, they land what the plain mapping does.
TEST(BlitMapping, QuarterTurnsOnFinePlacesLandTheTexelsOfThePlainMapping) {
    constexpr int cw = 37, ch = 29;
    constexpr double tick = 1.0 / 65536;
    struct Size {
        int w, h;
        Gaps gaps;
    };
    const Size sizes[] = {{1, 1, none},    {7, 3, holes},    {16, 16, keyed}, {5, 23, holes},
                          {17, 11, solid}, {40, 6, stripes}, {19, 14, keyed}};
    const double angles[] = {90, 180, 270, -90, -180, 450, 1e6 * 360 + 270};
    const double scales[][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const double spots[][2] = {{18, 14},
                               {18.5, 14.5},
                               {17.25, 13.75},
                               {18 + tick, 14 - 3 * tick},
                               {18.5 - tick, 14.5 + tick},
                               {-3.5, 14},
                               {35.5, 15},
                               {19, -4.25},
                               {20, 28.5},
                               {-7.5, -6.5},
                               {36.75, 28.875},
                               {0.5, 0.5},
                               {-40, 10},
                               {10, 60}};
    std::uint32_t seed = 5;
    for (const Size& size : sizes) {
        const std::vector<Pixel> px = picture(size.w, size.h, size.gaps, seed);
        const double origins[][2] = {
            {0, 0},       {size.w / 2.0, size.h / 2.0}, {double(size.w), double(size.h)},
            {-2.5, 3.25}, {size.w - 0.5, tick},         {size.w + 6.0, -size.h - 0.75}};
        for (const double angle : angles) {
            for (const auto& sc : scales) {
                for (const auto& spot : spots) {
                    for (const auto& o : origins) {
                        const Place p{spot[0], spot[1], o[0], o[1], sc[0], sc[1], angle};
                        expect_lands_the_mapping(cw, ch, px, size.w, size.h, p, seed);
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

}  // namespace

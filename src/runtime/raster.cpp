#include "runtime/raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "runtime/real.h"

namespace rt::raster {

namespace {

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
inline std::uint32_t div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// One source colour (r, g, b) with coverage a (1..255) onto a canvas pixel.
template <int Mode, bool Opaque>
inline void put(Pixel& d, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    const std::uint32_t dr = d & 255, dg = (d >> 8) & 255, db = (d >> 16) & 255, da = d >> 24;
    if constexpr (Mode == blend_add) {
        const std::uint32_t nr = std::min<std::uint32_t>(255, dr + div255(r * a));
        const std::uint32_t ng = std::min<std::uint32_t>(255, dg + div255(g * a));
        const std::uint32_t nb = std::min<std::uint32_t>(255, db + div255(b * a));
        d = pack(nr, ng, nb, Opaque ? 255 : std::min<std::uint32_t>(255, da + a));
    } else if constexpr (Opaque) {
        if (a == 255) {
            d = pack(r, g, b, 255);
            return;
        }
        const std::uint32_t ia = 255 - a;
        d = pack(div255(r * a + dr * ia), div255(g * a + dg * ia), div255(b * a + db * ia), 255);
    } else {
        // Source over destination with straight alpha, so a half-transparent stroke on a
        // cleared surface keeps its own colour.
        if (a == 255 || da == 0) {
            d = pack(r, g, b, a);
            return;
        }
        const std::uint32_t ws = a * 255, wd = da * (255 - a), den = ws + wd;
        const std::uint32_t half = den / 2;
        d = pack((r * ws + dr * wd + half) / den, (g * ws + dg * wd + half) / den,
                 (b * ws + db * wd + half) / den, (den + 127) / 255);
    }
}

// A texel of the image through the paint.
template <int Mode, bool Opaque, bool Tinted, bool FullAlpha>
inline void put_texel(Pixel& d, Pixel s, std::uint32_t tr, std::uint32_t tg, std::uint32_t tb,
                      std::uint32_t alpha) {
    std::uint32_t a = s >> 24;
    if constexpr (Mode == blend_normal && !Tinted && FullAlpha) {
        // An opaque texel left as it is lands as itself on either kind of canvas.
        if (a == 255) {
            d = s;
            return;
        }
    }
    if constexpr (!FullAlpha) a = div255(a * alpha);
    if (a == 0) return;
    std::uint32_t r = s & 255, g = (s >> 8) & 255, b = (s >> 16) & 255;
    if constexpr (Tinted) {
        r = div255(r * tr);
        g = div255(g * tg);
        b = div255(b * tb);
    }
    put<Mode, Opaque>(d, r, g, b, a);
}

template <int Mode, bool Opaque>
void fill_span(Pixel* row, int x0, int x1, std::uint32_t colour, std::uint32_t a) {
    const std::uint32_t r = colour & 255, g = (colour >> 8) & 255, b = (colour >> 16) & 255;
    for (int x = x0; x <= x1; ++x) put<Mode, Opaque>(row[x], r, g, b, a);
}

using SpanFn = void (*)(Pixel*, int, int, std::uint32_t, std::uint32_t);

SpanFn span_fn(const Canvas& c, const Paint& p) {
    if (p.blend == blend_add)
        return c.opaque ? fill_span<blend_add, true> : fill_span<blend_add, false>;
    return c.opaque ? fill_span<blend_normal, true> : fill_span<blend_normal, false>;
}

std::uint32_t clamp_alpha(int a) {
    return static_cast<std::uint32_t>(std::clamp(a, 0, 255));
}

// --- Sprite blits ---

// Copies n pixels between buffers that do not overlap. Sprite rows are short: their runs are
// copied by two moves of fixed size from either end, overlapping in the middle, without a
// call; long runs go to the library's copy.
[[gnu::always_inline]] inline void copy_pixels(Pixel* d, const Pixel* s, int n) {
    if (n > 16) {
        std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
    } else if (n >= 8) {
        std::memcpy(d, s, 32);
        std::memcpy(d + n - 8, s + n - 8, 32);
    } else if (n >= 4) {
        std::memcpy(d, s, 16);
        std::memcpy(d + n - 4, s + n - 4, 16);
    } else if (n >= 2) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 2, s + n - 2, 8);
    } else if (n == 1) {
        d[0] = s[0];
    }
}

// Copies n pixels mirrored, d[n - 1 - k] = s[k], between buffers that do not overlap: four
// at a time, the last four overlapping the ones before.
[[gnu::always_inline]] inline void copy_pixels_mirrored(Pixel* d, const Pixel* s, int n) {
#ifdef __SSE2__
    if (n >= 4) {
        for (int k = 0; k + 4 <= n; k += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 4 - k),
                             _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
        return;
    }
#endif
    for (int k = 0; k < n; ++k) d[n - 1 - k] = s[k];
}

struct BlitJob {
    const Canvas* c;
    const Image* img;
    std::uint32_t tr, tg, tb, alpha;
    bool keyed;  // the picture has no translucent texel
};

// Picture columns [a, b] of one row onto the canvas row at column base + u (or base - u,
// mirrored): opaque runs copied whole where the paint leaves colours as they are, the rest
// blended texel by texel.
template <int Mode, bool Opaque, bool Tinted, bool FullAlpha, bool Mirror>
[[gnu::always_inline]] inline void integer_stretch(const BlitJob& j, Pixel* row, int base,
                                                   const Pixel* src, int a, int b,
                                                   bool opaque_run) {
    constexpr bool copies = Mode == blend_normal && !Tinted && FullAlpha;
    if (copies && opaque_run) {
        if constexpr (Mirror) {
            copy_pixels_mirrored(row + (base - b), src + a, b - a + 1);
        } else {
            copy_pixels(row + (base + a), src + a, b - a + 1);
        }
        return;
    }
    for (int u = a; u <= b; ++u) {
        put_texel<Mode, Opaque, Tinted, FullAlpha>(row[Mirror ? base - u : base + u], src[u], j.tr,
                                                   j.tg, j.tb, j.alpha);
    }
}

// Unscaled, unrotated (possibly mirrored): whole-pixel offsets, no arithmetic per pixel but
// the blend. Column of canvas pixel px: px - dx (or dx - px when mirrored), likewise rows.
// With the picture's runs, the transparent gaps are skipped and, where the paint leaves
// colours as they are, opaque runs are copied whole: an opaque texel in normal blending at
// full alpha lands as itself on either kind of canvas. A picture whole across the canvas
// (the usual case) takes its runs as they are, without clipping each.
template <int Mode, bool Opaque, bool Tinted, bool FullAlpha, bool Mirror>
void blit_integer(const BlitJob& j, int dx, int dy, bool mirror_y) {
    const Canvas& c = *j.c;
    const Image& img = *j.img;
    const int iw = img.w, cw = c.w;
    const Pixel* const ipx = img.px;
    Pixel* const cpx = c.px;
    int x0 = Mirror ? dx - iw + 1 : dx, x1 = Mirror ? dx : dx + iw - 1;
    int y0 = mirror_y ? dy - img.h + 1 : dy, y1 = mirror_y ? dy : dy + img.h - 1;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, cw - 1);
    y1 = std::min(y1, c.h - 1);
    if (x0 > x1 || y0 > y1) return;
    // The picture's columns that land on the canvas.
    const int u0 = Mirror ? dx - x1 : x0 - dx, u1 = Mirror ? dx - x0 : x1 - dx;
    const int vstep = mirror_y ? -1 : 1;
    int v = mirror_y ? dy - y0 : y0 - dy;
    Pixel* row = cpx + static_cast<std::size_t>(y0) * cw;
    constexpr bool copies = Mode == blend_normal && !Tinted && FullAlpha;
    if (copies && img.runs && img.runs->solid) {
        for (int py = y0; py <= y1; ++py, v += vstep, row += cw) {
            integer_stretch<Mode, Opaque, Tinted, FullAlpha, Mirror>(
                j, row, dx, ipx + static_cast<std::size_t>(v) * iw, u0, u1, true);
        }
        return;
    }
    if (img.runs) {
        const Run* const runs = img.runs->runs.data();
        const std::uint32_t* const row_start = img.runs->row_start.data();
        const bool whole = u0 == 0 && u1 == iw - 1;
        for (int py = y0; py <= y1; ++py, v += vstep, row += cw) {
            const Pixel* src = ipx + static_cast<std::size_t>(v) * iw;
            const Run* run = runs + row_start[v];
            const Run* const end = runs + row_start[v + 1];
            if (whole) {
                for (; run != end; ++run) {
                    integer_stretch<Mode, Opaque, Tinted, FullAlpha, Mirror>(
                        j, row, dx, src, run->start, run->start + run->length - 1, run->opaque);
                }
                continue;
            }
            for (; run != end; ++run) {
                const int a = std::max(run->start, u0);
                const int b = std::min(run->start + run->length - 1, u1);
                if (a > b) {
                    if (run->start > u1) break;
                    continue;
                }
                integer_stretch<Mode, Opaque, Tinted, FullAlpha, Mirror>(j, row, dx, src, a, b,
                                                                         run->opaque);
            }
        }
        return;
    }
    for (int py = y0; py <= y1; ++py, v += vstep, row += cw) {
        const Pixel* src = ipx + static_cast<std::size_t>(v) * iw;
        for (int u = u0; u <= u1; ++u) {
            put_texel<Mode, Opaque, Tinted, FullAlpha>(row[Mirror ? dx - u : dx + u], src[u], j.tr,
                                                       j.tg, j.tb, j.alpha);
        }
    }
}

// floor and ceil for the span arithmetic, clamped to a range far outside any canvas, without
// the library call that the plain functions cost on baseline x86-64.
inline double span_clamp(double v) {
    if (!(v >= -1e9)) return -1e9;  // NaN too: never a cast of a value out of range
    return v > 1e9 ? 1e9 : v;
}
inline double span_floor(double v) {
    v = span_clamp(v);
    const double i = static_cast<double>(static_cast<long long>(v));
    return i > v ? i - 1 : i;
}
inline double span_ceil(double v) {
    v = span_clamp(v);
    const double i = static_cast<double>(static_cast<long long>(v));
    return i < v ? i + 1 : i;
}

// floor of a value within +-1e12, as a whole number, without the library call.
inline std::int64_t whole_floor(double v) {
    const std::int64_t i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
}

// v clamped into [lo, hi], a NaN giving lo, without a branch: the search for a row's span
// would otherwise branch on each of its four bounds.
inline double clamp_to(double v, double lo, double hi) {
#ifdef __SSE2__
    // maxsd gives its second operand when either is not a number.
    return _mm_cvtsd_f64(_mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_set_sd(lo)), _mm_set_sd(hi)));
#else
    return std::min(hi, std::max(lo, v));
#endif
}

// floor and ceil of v clamped into [lo, hi], for whole lo <= hi within int, a NaN giving lo:
// clamping first gives the same (the bounds are whole), and then a truncating conversion and
// one compare make the floor or ceil, without the library call.
inline int floor_within(double v, int lo, int hi) {
    const double c = clamp_to(v, lo, hi);
    const int i = static_cast<int>(c);
    return i - (c < i ? 1 : 0);
}
inline int ceil_within(double v, int lo, int hi) {
    const double c = clamp_to(v, lo, hi);
    const int i = static_cast<int>(c);
    return i + (c > i ? 1 : 0);
}

// The pixels px of a row, within [0, last], whose t = px + 0.5 - origin has
// 0 <= a * t + b < size, for a of the sign Sign (-1, 0 or 1): [lo, hi], or lo past hi when
// none. inv_a is 1 / a, taken once per sprite. A bound that is not a number leaves no pixel
// on the side it bounds. Each bound is found apart from the others (clamped to the row, not
// to the other bounds), so that the four bounds of a turned row are worked out side by side
// rather than one waiting for the next.
template <int Sign>
[[gnu::always_inline]] inline void bounds_by(double inv_a, double b, double size, double origin,
                                             int last, int& lo, int& hi) {
    if constexpr (Sign == 0) {
        lo = 0;
        hi = b >= 0.0 && b < size ? last : -1;
    } else {
        const double t0 = -b * inv_a, t1 = (size - b) * inv_a;
        if constexpr (Sign > 0) {  // t >= t0 (inclusive), t < t1 (exclusive)
            lo = ceil_within(t0 + origin - 0.5, 0, last + 1);
            hi = ceil_within(t1 + origin - 0.5, 0, last + 1) - 1;
        } else {  // t <= t0 (inclusive), t > t1 (exclusive)
            lo = floor_within(t1 + origin - 0.5, -1, last) + 1;
            hi = floor_within(t0 + origin - 0.5, -1, last);
        }
    }
}
inline int sign_of(double a) {
    return a > 0 ? 1 : a == 0.0 ? 0 : -1;
}
// [lo, hi] narrowed to the pixels that bounds_by gives for a: their intersection (lo past hi
// when empty).
[[gnu::always_inline]] inline void narrow(double a, double inv_a, double b, double size,
                                          double origin, int last, int& lo, int& hi) {
    int l, h;
    if (a == 0.0) {
        bounds_by<0>(inv_a, b, size, origin, last, l, h);
    } else if (a > 0) {
        bounds_by<1>(inv_a, b, size, origin, last, l, h);
    } else {
        bounds_by<-1>(inv_a, b, size, origin, last, l, h);
    }
    lo = std::max(lo, l);
    hi = std::min(hi, h);
}

// A positive divisor, kept with its shift when it is a power of two (as a step is at scales 1,
// 2, 1/2 ...): a shift takes a cycle where a division takes dozens.
struct Divisor {
    std::int64_t d;
    int shift;  // -1 when d is not a power of two
};
inline Divisor divisor_of(std::int64_t d) {
    return {d, d > 0 && (d & (d - 1)) == 0 ? std::countr_zero(static_cast<std::uint64_t>(d)) : -1};
}
// Division rounding down and up (an arithmetic shift rounds down).
inline std::int64_t div_down(std::int64_t a, const Divisor& b) {
    if (b.shift >= 0) return a >> b.shift;
    return a >= 0 ? a / b.d : -((-a + b.d - 1) / b.d);
}
inline std::int64_t div_up(std::int64_t a, const Divisor& b) {
    if (b.shift >= 0) return -((-a) >> b.shift);
    return a >= 0 ? (a + b.d - 1) / b.d : -(-a / b.d);
}

// The stretches of canvas columns a level row wrote by copying opaque runs, kept so that the
// next canvas row, when it reads the same picture row (over the same columns, as every row of
// an unturned picture does), copies them from the row above instead of stepping through the
// picture again: an upscaled picture repeats each of its rows.
struct RowMemo {
    static constexpr int most = 8;
    bool valid = false;
    int count = 0;
    std::int64_t row = 0;
    std::int32_t from[most], to[most];
};

// One canvas row [lo, hi] of a scaled, unturned picture, by the runs of its picture row: canvas
// pixel lo + k takes column clamp((u + k * du) >> 16, 0, umax), a column that only grows (or
// only shrinks, mirrored) along the row, so each run of the picture row covers one stretch of
// the canvas row, found by division; the gaps between them are never looked at. The memo
// keeps the stretches when every one was an opaque run copied. per is |du| as a divisor.
template <int Mode, bool Opaque, bool Tinted, bool FullAlpha>
void level_row_runs(const BlitJob& j, const FrameRuns& runs, std::int64_t row, const Pixel* src,
                    Pixel* dst, int lo, int hi, std::int64_t u, std::int64_t du, const Divisor& per,
                    std::int64_t umax, RowMemo& memo) {
    constexpr bool copies = Mode == blend_normal && !Tinted && FullAlpha;
    constexpr std::int64_t one = 65536;
    const std::int64_t last = hi - lo;
    const Run* run = runs.runs.data() + runs.row_start[row];
    const Run* end = runs.runs.data() + runs.row_start[row + 1];
    bool memo_ok = copies;
    int count = 0;
    for (; run != end; ++run) {
        const std::int64_t rs = run->start, re = run->start + run->length - 1;
        // The steps k of the row whose column falls within [rs, re].
        std::int64_t k0, k1;
        if (du > 0) {
            k0 = rs == 0 ? 0 : div_up(rs * one - u, per);
            k1 = re == umax ? last : div_up((re + 1) * one - u, per) - 1;
        } else if (du < 0) {
            k0 = re == umax ? 0 : div_down(u - (re + 1) * one, per) + 1;
            k1 = rs == 0 ? last : div_down(u - rs * one, per);
        } else {
            const std::int64_t c = std::clamp<std::int64_t>(u >> 16, 0, umax);
            k0 = c >= rs && c <= re ? 0 : last + 1;
            k1 = last;
        }
        k0 = std::max<std::int64_t>(k0, 0);
        k1 = std::min(k1, last);
        if (k0 > k1) continue;
        std::int64_t w = u + k0 * du;
        Pixel* d = dst + lo;
        if (copies && run->opaque) {
            // Only the ends of the row can step outside the picture by drift; the columns
            // within form one stretch, read directly.
            const auto outside = [umax](std::int64_t at) {
                return static_cast<std::uint64_t>(at >> 16) > static_cast<std::uint64_t>(umax);
            };
            const auto edge = [umax](std::int64_t at) { return at < 0 ? 0 : umax; };
            std::int64_t k = k0;
            for (; k <= k1 && outside(w); ++k, w += du) d[k] = src[edge(w)];
            std::int64_t kend = k1;
            for (std::int64_t e = u + kend * du; kend >= k && outside(e); --kend, e -= du) {
                d[kend] = src[edge(e)];
            }
            // A step of a whole column (an unscaled picture turned by a half turn) reads the
            // columns one after another, backwards or forwards.
            const int n = static_cast<int>(kend - k + 1);
            if (du == one) {
                copy_pixels(d + k, src + (w >> 16), n);
            } else if (du == -one) {
                copy_pixels_mirrored(d + k, src + (w >> 16) - (n - 1), n);
            } else {
                for (; k <= kend; ++k, w += du) d[k] = src[w >> 16];
            }
            if (count < RowMemo::most) {
                memo.from[count] = static_cast<std::int32_t>(lo + k0);
                memo.to[count] = static_cast<std::int32_t>(lo + k1);
            }
            ++count;
        } else {
            memo_ok = false;
            for (std::int64_t k = k0; k <= k1; ++k, w += du) {
                put_texel<Mode, Opaque, Tinted, FullAlpha>(
                    d[k], src[std::clamp<std::int64_t>(w >> 16, 0, umax)], j.tr, j.tg, j.tb,
                    j.alpha);
            }
        }
    }
    memo.valid = memo_ok && count <= RowMemo::most;
    memo.count = count;
}

struct Affine {
    double x, y, xo, yo;
    double ua, ub, va, vb;  // u = ua * (cx - x) + ub * (cy - y) + xo, v likewise
    double inv_ua, inv_va;  // their reciprocals (0 where the coefficient is 0)
};

// A picture coordinate in 16.16 fixed point, rounded down; clamping before the floor gives
// what clamping after it gives (the bounds are whole).
inline std::int64_t fixed_point(double at) {
    return whole_floor(std::clamp(at * 65536.0, -1e12, 1e12));
}
// A step of a picture coordinate per canvas pixel in 16.16 fixed point, rounded to nearest
// with halves away from zero, as llround does, without the library call: a step is at most a
// million (scales are at least a millionth), so the product and its fraction are exact.
inline std::int64_t fixed_step(double per_pixel) {
    const double at = per_pixel * 65536.0;
    const auto whole = static_cast<std::int64_t>(at);
    const double rest = at - static_cast<double>(whole);
    return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

// A turned row: canvas pixels [0, last] of dst take the texels at (u >> 16, v >> 16), the
// fixed-point position stepping by (du, dv) a pixel. The span is exact, so only a pixel or
// two at its ends can step outside the picture by fixed-point drift, and those are clamped;
// the pixels between them read the picture directly.
template <int Mode, bool Opaque, bool Tinted, bool FullAlpha>
void turned_row(const BlitJob& j, Pixel* dst, int last, std::int64_t u, std::int64_t v,
                std::int64_t du, std::int64_t dv, const Pixel* px, std::int64_t iw,
                std::int64_t umax, std::int64_t vmax) {
    const std::uint32_t tr = j.tr, tg = j.tg, tb = j.tb, alpha = j.alpha;
    const auto inside = [&](int k) {
        const std::int64_t iu = (u + k * du) >> 16, iv = (v + k * dv) >> 16;
        return iu >= 0 && iu <= umax && iv >= 0 && iv <= vmax;
    };
    const auto clamped = [&](int k) {
        const std::int64_t iu = std::clamp<std::int64_t>((u + k * du) >> 16, 0, umax);
        const std::int64_t iv = std::clamp<std::int64_t>((v + k * dv) >> 16, 0, vmax);
        put_texel<Mode, Opaque, Tinted, FullAlpha>(dst[k], px[iv * iw + iu], tr, tg, tb, alpha);
    };
    // Positions inside the picture form one stretch of the row (each coordinate moves one way).
    int a = 0, b = last;
    while (a <= b && !inside(a)) clamped(a++);
    while (b >= a && !inside(b)) clamped(b--);
    std::int64_t uu = u + a * du, vv = v + a * dv;
    for (int k = a; k <= b; ++k, uu += du, vv += dv) {
        put_texel<Mode, Opaque, Tinted, FullAlpha>(dst[k], px[(vv >> 16) * iw + (uu >> 16)], tr, tg,
                                                   tb, alpha);
    }
}

// Level: the picture is scaled but not turned (or turned by a half turn), so each canvas row
// reads one picture row and only the column steps.
template <int Mode, bool Opaque, bool Tinted, bool FullAlpha>
void blit_level_rows(const BlitJob& j, const Affine& m, int row0, int row1) {
    const Canvas& c = *j.c;
    const Image& img = *j.img;
    // Local copies of what the rows read: a pixel stored into the canvas could otherwise be
    // taken to change them.
    const Pixel* const ipx = img.px;
    const std::int64_t iw = img.w, umax = img.w - 1, vmax = img.h - 1;
    const double w = img.w, h = img.h;
    Pixel* const cpx = c.px;
    const int cw = c.w;
    const FrameRuns* const runs = img.runs;
    const Affine a = m;
    const std::int64_t du = fixed_step(a.ua);
    const Divisor per = divisor_of(du < 0 ? -du : du);  // a row's runs divide by the step
    // Unturned, every row has the same columns (ub is 0, so bu is xo on every row): their span
    // and first column are found once.
    const bool same_columns = a.ub == 0.0;
    int lo_once = 0, hi_once = cw - 1;
    std::int64_t u_once = 0;
    if (same_columns) {
        narrow(a.ua, a.inv_ua, a.xo, w, a.x, cw - 1, lo_once, hi_once);
        if (lo_once > hi_once) return;
        u_once = fixed_point(a.ua * (lo_once + 0.5 - a.x) + a.xo);
    }
    RowMemo memo;
    for (int py = row0; py <= row1; ++py) {
        const double ty = py + 0.5 - a.y;
        const double bv = a.vb * ty + a.yo;
        int lo = lo_once, hi = hi_once;
        std::int64_t u = u_once;
        double bu = a.xo;
        if (!same_columns) {
            bu = a.ub * ty + a.xo;
            narrow(a.ua, a.inv_ua, bu, w, a.x, cw - 1, lo, hi);
        }
        narrow(a.va, a.inv_va, bv, h, a.x, cw - 1, lo, hi);
        if (lo > hi) {
            memo.valid = false;
            continue;
        }
        const double t = lo + 0.5 - a.x;
        if (!same_columns) u = fixed_point(a.ua * t + bu);
        const std::int64_t v = fixed_point(a.va * t + bv);
        Pixel* dst = cpx + static_cast<std::size_t>(py) * cw;
        // The span is exact; the clamps only absorb fixed-point drift at its ends.
        {
            const std::int64_t row = std::clamp<std::int64_t>(v >> 16, 0, vmax);
            const Pixel* src = ipx + row * iw;
            if (runs) {
                if (same_columns && memo.valid && memo.row == row) {
                    const Pixel* above = dst - cw;
                    for (int k = 0; k < memo.count; ++k) {
                        copy_pixels(dst + memo.from[k], above + memo.from[k],
                                    memo.to[k] - memo.from[k] + 1);
                    }
                    continue;
                }
                level_row_runs<Mode, Opaque, Tinted, FullAlpha>(j, *runs, row, src, dst, lo, hi, u,
                                                                du, per, umax, memo);
                memo.row = row;
                continue;
            }
            for (int px = lo; px <= hi; ++px, u += du) {
                put_texel<Mode, Opaque, Tinted, FullAlpha>(
                    dst[px], src[std::clamp<std::int64_t>(u >> 16, 0, umax)], j.tr, j.tg, j.tb,
                    j.alpha);
            }
        }
    }
}

// Where one turned row lands: n canvas pixels from dst, the first taking the texel at the
// fixed-point position (u, v).
struct TurnedSpan {
    Pixel* dst;
    std::int64_t u, v;
    int n;
};

// The exact spans of canvas rows py.. up to row1, at most `most` of them (rows that cover
// nothing leave none), for coefficients ua and va of the signs SU and SV: the rows' arithmetic
// alone, apart from their pixels, so that it keeps its values in registers. Returns how many
// spans, and moves py past the rows looked at.
#ifdef __SSE2__
// Two rows side by side, in the two lanes of a vector: each lane goes through the same IEEE
// operations as the scalar code (no fused multiply-add, the same NaN rules for max and min),
// so each lane's result is bit for bit what one row alone gives.
inline __m128d splat(double v) {
    return _mm_set1_pd(v);
}
// The ceiling and floor of both lanes, each a whole number within int and not a NaN, in the
// two low int lanes.
inline __m128i ceil2(__m128d c) {
    const __m128i i = _mm_cvttpd_epi32(c);
    const __m128d up = _mm_cmpgt_pd(c, _mm_cvtepi32_pd(i));
    return _mm_sub_epi32(i, _mm_shuffle_epi32(_mm_castpd_si128(up), _MM_SHUFFLE(3, 3, 2, 0)));
}
inline __m128i floor2(__m128d c) {
    const __m128i i = _mm_cvttpd_epi32(c);
    const __m128d down = _mm_cmplt_pd(c, _mm_cvtepi32_pd(i));
    return _mm_add_epi32(i, _mm_shuffle_epi32(_mm_castpd_si128(down), _MM_SHUFFLE(3, 3, 2, 0)));
}
// The edges of bounds_by for two rows, a sign other than 0, clamped as ceil_within and
// floor_within clamp them (maxpd gives the bound for a NaN) but not yet made whole: lo is made
// from lo_e and hi from hi_e by whole2. Clamping and rounding only ever keep the order of two
// values, so of two rows' edges of one kind the greater (or lesser) gives the greater (or
// lesser) bound.
template <int Sign>
[[gnu::always_inline]] inline void edges2(double inv_a, __m128d b, double size, double origin,
                                          int last, __m128d& lo_e, __m128d& hi_e) {
    const __m128d neg_b = _mm_xor_pd(b, splat(-0.0));
    const __m128d t0 = _mm_mul_pd(neg_b, splat(inv_a));
    const __m128d t1 = _mm_mul_pd(_mm_sub_pd(splat(size), b), splat(inv_a));
    const __m128d e0 = _mm_sub_pd(_mm_add_pd(t0, splat(origin)), splat(0.5));
    const __m128d e1 = _mm_sub_pd(_mm_add_pd(t1, splat(origin)), splat(0.5));
    const __m128d from = splat(Sign > 0 ? 0 : -1), to = splat(Sign > 0 ? last + 1 : last);
    lo_e = _mm_min_pd(_mm_max_pd(Sign > 0 ? e0 : e1, from), to);
    hi_e = _mm_min_pd(_mm_max_pd(Sign > 0 ? e1 : e0, from), to);
}
template <int Sign>
[[gnu::always_inline]] inline void whole2(__m128d lo_e, __m128d hi_e, __m128i& lo, __m128i& hi) {
    if constexpr (Sign > 0) {  // t >= t0 (inclusive), t < t1 (exclusive)
        lo = ceil2(lo_e);
        hi = _mm_sub_epi32(ceil2(hi_e), _mm_set1_epi32(1));
    } else {  // t <= t0 (inclusive), t > t1 (exclusive)
        lo = _mm_add_epi32(floor2(lo_e), _mm_set1_epi32(1));
        hi = floor2(hi_e);
    }
}
// bounds_by for two rows.
template <int Sign>
[[gnu::always_inline]] inline void bounds_by2(double inv_a, __m128d b, double size, double origin,
                                              int last, __m128i& lo, __m128i& hi) {
    if constexpr (Sign == 0) {
        const __m128d in =
            _mm_and_pd(_mm_cmpge_pd(b, _mm_setzero_pd()), _mm_cmplt_pd(b, splat(size)));
        const __m128i in32 = _mm_shuffle_epi32(_mm_castpd_si128(in), _MM_SHUFFLE(3, 3, 2, 0));
        lo = _mm_setzero_si128();
        hi = _mm_sub_epi32(_mm_and_si128(in32, _mm_set1_epi32(last + 1)), _mm_set1_epi32(1));
    } else {
        __m128d lo_e, hi_e;
        edges2<Sign>(inv_a, b, size, origin, last, lo_e, hi_e);
        whole2<Sign>(lo_e, hi_e, lo, hi);
    }
}
// fixed_point of both lanes, neither a NaN, as 64-bit integers: clamped as it clamps, then
// rounded to the nearest whole number by adding and taking away 1.5 * 2^52 (exact below 2^51),
// less one where that rounded up. The sum's low bits are the whole number.
inline __m128i fixed_point2(__m128d at) {
    const __m128d v =
        _mm_min_pd(_mm_max_pd(_mm_mul_pd(at, splat(65536.0)), splat(-1e12)), splat(1e12));
    const __m128d magic = splat(6755399441055744.0);
    const __m128d big = _mm_add_pd(v, magic);
    const __m128i up = _mm_castpd_si128(_mm_cmpgt_pd(_mm_sub_pd(big, magic), v));
    return _mm_add_epi64(_mm_sub_epi64(_mm_castpd_si128(big), _mm_castpd_si128(magic)), up);
}
inline __m128i max_epi32(__m128i a, __m128i b) {
    const __m128i gt = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
}
inline __m128i min_epi32(__m128i a, __m128i b) {
    const __m128i gt = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(gt, b), _mm_andnot_si128(gt, a));
}
#endif

// The exact spans of canvas rows py.. up to row1, at most `most` of them (rows that cover
// nothing leave none), for coefficients ua and va of the signs SU and SV: the rows' arithmetic
// alone, apart from their pixels, so that it keeps its values in registers, two rows at a time
// where the machine has two-lane vectors. Returns how many spans, and moves py past the rows
// looked at.
template <int SU, int SV>
int turned_spans(const Affine& m, const Canvas& c, const Image& img, int& py, int row1,
                 TurnedSpan* out, int most) {
    const Affine a = m;
    const double w = img.w, h = img.h;
    Pixel* const cpx = c.px;
    const int cw = c.w;
    int count = 0;
#ifdef __SSE2__
    for (; py <= row1 && count + 2 <= most; py += 2) {
        const __m128d ty = _mm_sub_pd(
            _mm_add_pd(_mm_cvtepi32_pd(_mm_setr_epi32(py, py + 1, 0, 0)), splat(0.5)), splat(a.y));
        const __m128d bu = _mm_add_pd(_mm_mul_pd(splat(a.ub), ty), splat(a.xo));
        const __m128d bv = _mm_add_pd(_mm_mul_pd(splat(a.vb), ty), splat(a.yo));
        __m128i lo, hi;
        if constexpr (SU == SV && SU != 0) {
            // Slopes of one sign: the edges of u and v are compared before they are made whole.
            __m128d lo_u, hi_u, lo_v, hi_v;
            edges2<SU>(a.inv_ua, bu, w, a.x, cw - 1, lo_u, hi_u);
            edges2<SV>(a.inv_va, bv, h, a.x, cw - 1, lo_v, hi_v);
            whole2<SU>(_mm_max_pd(lo_u, lo_v), _mm_min_pd(hi_u, hi_v), lo, hi);
        } else {
            __m128i lo_u, hi_u, lo_v, hi_v;
            bounds_by2<SU>(a.inv_ua, bu, w, a.x, cw - 1, lo_u, hi_u);
            bounds_by2<SV>(a.inv_va, bv, h, a.x, cw - 1, lo_v, hi_v);
            lo = max_epi32(lo_u, lo_v);
            hi = min_epi32(hi_u, hi_v);
        }
        const __m128d t = _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(lo), splat(0.5)), splat(a.x));
        const __m128d u = _mm_add_pd(_mm_mul_pd(splat(a.ua), t), bu);
        const __m128d v = _mm_add_pd(_mm_mul_pd(splat(a.va), t), bv);
        alignas(16) std::int64_t us[2], vs[2];
        alignas(16) int los[4], his[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(us), fixed_point2(u));
        _mm_store_si128(reinterpret_cast<__m128i*>(vs), fixed_point2(v));
        _mm_store_si128(reinterpret_cast<__m128i*>(los), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(his), hi);
        for (int k = 0; k < 2 && py + k <= row1; ++k) {
            if (los[k] > his[k]) continue;
            out[count++] = {cpx + static_cast<std::size_t>(py + k) * cw + los[k], us[k], vs[k],
                            his[k] - los[k] + 1};
        }
    }
    py = std::min(py, row1 + 1);
    return count;
#else
    for (; py <= row1 && count < most; ++py) {
        const double ty = py + 0.5 - a.y;
        const double bu = a.ub * ty + a.xo, bv = a.vb * ty + a.yo;
        int lo_u, hi_u, lo_v, hi_v;
        bounds_by<SU>(a.inv_ua, bu, w, a.x, cw - 1, lo_u, hi_u);
        bounds_by<SV>(a.inv_va, bv, h, a.x, cw - 1, lo_v, hi_v);
        const int lo = std::max(lo_u, lo_v), hi = std::min(hi_u, hi_v);
        if (lo > hi) continue;
        const double t = lo + 0.5 - a.x;
        out[count++] = {cpx + static_cast<std::size_t>(py) * cw + lo, fixed_point(a.ua * t + bu),
                        fixed_point(a.va * t + bv), hi - lo + 1};
    }
    return count;
#endif
}

using SpansFn = int (*)(const Affine&, const Canvas&, const Image&, int&, int, TurnedSpan*, int);

SpansFn turned_spans_for(const Affine& a) {
    static constexpr SpansFn by_sign[3][3] = {
        {turned_spans<-1, -1>, turned_spans<-1, 0>, turned_spans<-1, 1>},
        {turned_spans<0, -1>, turned_spans<0, 0>, turned_spans<0, 1>},
        {turned_spans<1, -1>, turned_spans<1, 0>, turned_spans<1, 1>},
    };
    return by_sign[sign_of(a.ua) + 1][sign_of(a.va) + 1];
}

// The spans of a picture with no translucent texel, painted so that colours stay as they are:
// an opaque texel lands as itself, a transparent one leaves the canvas pixel. Each is chosen
// by a mask, not a branch: the picture's outline crosses a turned row at places no predictor
// foresees. As in turned_row, only the ends of a span can step outside the picture.
[[gnu::noinline]] void keyed_rows(const TurnedSpan* spans, int count, std::int64_t du,
                                  std::int64_t dv, const Pixel* px, std::int64_t iw,
                                  std::int64_t ih) {
    const auto umax = static_cast<std::uint64_t>(iw - 1), vmax = static_cast<std::uint64_t>(ih - 1);
    const auto take = [](Pixel& d, Pixel s) {
        const Pixel mask = 0u - (s >> 31);  // alpha 255 or 0: its top bit tells
        d = (s & mask) | (d & ~mask);
    };
#ifdef __SSE2__
    // Four at a time where a texel's column and row fit in 16 bits: positions inside the
    // picture are then below 2^31, so stepping them in 32 bits (wrapping steps included) gives
    // the same positions, and one multiply-add of (column, row) by (1, iw) gives the index.
    const bool fours = iw < 32768 && ih < 32768;
    const auto du32 = static_cast<std::uint32_t>(du), dv32 = static_cast<std::uint32_t>(dv);
    const __m128i du_k = _mm_setr_epi32(0, static_cast<int>(du32), static_cast<int>(2 * du32),
                                        static_cast<int>(3 * du32));
    const __m128i dv_k = _mm_setr_epi32(0, static_cast<int>(dv32), static_cast<int>(2 * dv32),
                                        static_cast<int>(3 * dv32));
    const __m128i du4 = _mm_set1_epi32(static_cast<int>(4 * du32));
    const __m128i dv4 = _mm_set1_epi32(static_cast<int>(4 * dv32));
    const __m128i row_part = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m128i by = _mm_set1_epi32(static_cast<int>((iw << 16) | 1));
#endif
    for (const TurnedSpan* s = spans; s != spans + count; ++s) {
        Pixel* const dst = s->dst;
        const std::int64_t u0 = s->u, v0 = s->v;
        const auto inside = [&](int k) {
            return static_cast<std::uint64_t>((u0 + k * du) >> 16) <= umax &&
                   static_cast<std::uint64_t>((v0 + k * dv) >> 16) <= vmax;
        };
        const auto clamped = [&](int k) {
            const std::int64_t iu = std::clamp<std::int64_t>((u0 + k * du) >> 16, 0, iw - 1);
            const std::int64_t iv = std::clamp<std::int64_t>((v0 + k * dv) >> 16, 0, ih - 1);
            take(dst[k], px[iv * iw + iu]);
        };
        int a = 0, b = s->n - 1;
        while (a <= b && !inside(a)) clamped(a++);
        while (b >= a && !inside(b)) clamped(b--);
        std::int64_t u = u0 + a * du, v = v0 + a * dv;
        int k = a;
#ifdef __SSE2__
        if (fours && b - k >= 3) {
            const auto four = [&](int at_k, __m128i uu, __m128i vv) {
                const __m128i at = _mm_madd_epi16(
                    _mm_or_si128(_mm_srli_epi32(uu, 16), _mm_and_si128(vv, row_part)), by);
                const auto i01 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(at));
                const auto i23 =
                    static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(at, at)));
                const __m128i texels =
                    _mm_setr_epi32(static_cast<int>(px[static_cast<std::uint32_t>(i01)]),
                                   static_cast<int>(px[i01 >> 32]),
                                   static_cast<int>(px[static_cast<std::uint32_t>(i23)]),
                                   static_cast<int>(px[i23 >> 32]));
                const __m128i mask = _mm_srai_epi32(texels, 31);
                __m128i* const d = reinterpret_cast<__m128i*>(dst + at_k);
                _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(mask, texels),
                                                 _mm_andnot_si128(mask, _mm_loadu_si128(d))));
            };
            __m128i uu = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u)), du_k);
            __m128i vv = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), dv_k);
            for (; k + 3 <= b; k += 4) {
                four(k, uu, vv);
                uu = _mm_add_epi32(uu, du4);
                vv = _mm_add_epi32(vv, dv4);
            }
            // The last few as the four ending at b: taking a texel again over the canvas pixel
            // it made leaves that pixel as it is.
            if (k <= b) {
                four(b - 3,
                     _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u0 + (b - 3) * du)), du_k),
                     _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v0 + (b - 3) * dv)), dv_k));
                k = b + 1;
            }
        }
#endif
        for (; k <= b; ++k, u += du, v += dv) take(dst[k], px[(v >> 16) * iw + (u >> 16)]);
    }
}

// Turned: each canvas row crosses the picture's rows and columns, its span found by
// turned_spans a batch of rows at a time.
template <int Mode, bool Opaque, bool Tinted, bool FullAlpha>
void blit_turned_rows(const BlitJob& j, const Affine& m, int row0, int row1) {
    const Pixel* const ipx = j.img->px;
    const std::int64_t iw = j.img->w, umax = j.img->w - 1, vmax = j.img->h - 1;
    const std::int64_t du = fixed_step(m.ua), dv = fixed_step(m.va);
    const SpansFn spans_of = turned_spans_for(m);
    constexpr bool copies = Mode == blend_normal && !Tinted && FullAlpha;
    constexpr int batch = 32;
    TurnedSpan spans[batch];
    for (int py = row0; py <= row1;) {
        const int n = spans_of(m, *j.c, *j.img, py, row1, spans, batch);
        if (copies && j.keyed) {
            keyed_rows(spans, n, du, dv, ipx, iw, vmax + 1);
            continue;
        }
        for (int k = 0; k < n; ++k) {
            const TurnedSpan& s = spans[k];
            turned_row<Mode, Opaque, Tinted, FullAlpha>(j, s.dst, s.n - 1, s.u, s.v, du, dv, ipx,
                                                        iw, umax, vmax);
        }
    }
}

template <int Mode, bool Opaque, bool Tinted, bool FullAlpha>
void blit_affine(const BlitJob& j, const Affine& m, int row0, int row1) {
    if (m.va == 0.0) {
        blit_level_rows<Mode, Opaque, Tinted, FullAlpha>(j, m, row0, row1);
    } else {
        blit_turned_rows<Mode, Opaque, Tinted, FullAlpha>(j, m, row0, row1);
    }
}

// Every instantiation of F, indexed by blend mode, kind of canvas, tint and full alpha (one
// bit each, in that order).
template <template <int, bool, bool, bool> class F, std::size_t... I>
constexpr auto instantiations(std::index_sequence<I...>) {
    return std::array{&F<static_cast<int>((I >> 3) & 1), ((I >> 2) & 1) != 0, ((I >> 1) & 1) != 0,
                         (I & 1) != 0>::run...};
}

// Picks the instantiation for the paint and canvas, then runs F with it.
template <template <int, bool, bool, bool> class F, typename... Args>
void dispatch(const Canvas& c, const Paint& p, Args&&... args) {
    static_assert(blend_normal == 0 && blend_add == 1);
    static constexpr auto table = instantiations<F>(std::make_index_sequence<16>{});
    const bool tinted = (p.tint & 0xFFFFFF) != 0xFFFFFF, full = p.alpha >= 255;
    const bool add = p.blend == blend_add;
    table[(add ? 8u : 0u) | (c.opaque ? 4u : 0u) | (tinted ? 2u : 0u) | (full ? 1u : 0u)](args...);
}

template <int M, bool O, bool T, bool A>
struct IntegerBlit {
    static void run(const BlitJob& j, int dx, bool mx, int dy, bool my) {
        if (mx) {
            blit_integer<M, O, T, A, true>(j, dx, dy, my);
        } else {
            blit_integer<M, O, T, A, false>(j, dx, dy, my);
        }
    }
};

// A quarter turn at unit scale, in whole pixels: canvas row py reads picture column
// su * py + cu and canvas column px reads picture row sv * px + cv (su and sv are 1 or -1).
// Each canvas row walks down (or up) one picture column.
template <int Mode, bool Opaque, bool Tinted, bool FullAlpha>
void blit_quarter(const BlitJob& j, int su, int cu, int sv, int cv) {
    const Canvas& c = *j.c;
    const Image& img = *j.img;
    const Pixel* const ipx = img.px;
    Pixel* const cpx = c.px;
    const int iw = img.w, cw = c.w;
    int y0 = su > 0 ? -cu : cu - iw + 1, y1 = su > 0 ? iw - 1 - cu : cu;
    int x0 = sv > 0 ? -cv : cv - img.h + 1, x1 = sv > 0 ? img.h - 1 - cv : cv;
    y0 = std::max(y0, 0);
    x0 = std::max(x0, 0);
    y1 = std::min(y1, c.h - 1);
    x1 = std::min(x1, cw - 1);
    if (x0 > x1 || y0 > y1) return;
    const int n = x1 - x0 + 1;
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(sv) * iw;
    const Pixel* src = ipx + (su * y0 + cu) + static_cast<std::ptrdiff_t>(sv * x0 + cv) * iw;
    Pixel* row = cpx + static_cast<std::size_t>(y0) * cw + x0;
    constexpr bool copies = Mode == blend_normal && !Tinted && FullAlpha;
    if (copies && img.runs && img.runs->solid) {
        for (int py = y0; py <= y1; ++py, src += su, row += cw) {
            for (int k = 0; k < n; ++k) row[k] = src[k * step];
        }
        return;
    }
    if (copies && j.keyed) {
        for (int py = y0; py <= y1; ++py, src += su, row += cw) {
            int k = 0;
#ifdef __SSE2__
            for (; k + 4 <= n; k += 4) {
                const Pixel* s = src + k * step;
                const __m128i texels =
                    _mm_setr_epi32(static_cast<int>(s[0]), static_cast<int>(s[step]),
                                   static_cast<int>(s[2 * step]), static_cast<int>(s[3 * step]));
                const __m128i mask = _mm_srai_epi32(texels, 31);
                __m128i* const d = reinterpret_cast<__m128i*>(row + k);
                _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(mask, texels),
                                                 _mm_andnot_si128(mask, _mm_loadu_si128(d))));
            }
#endif
            for (; k < n; ++k) {
                const Pixel s = src[k * step], mask = 0u - (s >> 31);
                row[k] = (s & mask) | (row[k] & ~mask);
            }
        }
        return;
    }
    for (int py = y0; py <= y1; ++py, src += su, row += cw) {
        for (int k = 0; k < n; ++k) {
            put_texel<Mode, Opaque, Tinted, FullAlpha>(row[k], src[k * step], j.tr, j.tg, j.tb,
                                                       j.alpha);
        }
    }
}

template <int M, bool O, bool T, bool A>
struct QuarterBlit {
    static void run(const BlitJob& j, int su, int cu, int sv, int cv) {
        blit_quarter<M, O, T, A>(j, su, cu, sv, cv);
    }
};

template <int M, bool O, bool T, bool A>
struct AffineBlit {
    static void run(const BlitJob& j, const Affine& m, int r0, int r1) {
        blit_affine<M, O, T, A>(j, m, r0, r1);
    }
};

// A whole number of turns, as fmod(angle, 360) == 0 tells for a finite angle, without the
// library call where the angle is below 2^52: a multiple of 360 is then a whole number, and
// whole numbers that size divide exactly as integers.
bool whole_turns(double angle) {
    if (angle == 0.0) return true;
    if (std::fabs(angle) < 4503599627370496.0) {
        const auto whole = static_cast<std::int64_t>(angle);
        return static_cast<double>(whole) == angle && whole % 360 == 0;
    }
    return std::fmod(angle, 360.0) == 0.0;
}

// A place in whole 65536ths of a pixel within 2^24 pixels. Sums and differences of a few such
// values, of whole numbers below 2^16 and of halves are exact in doubles, so the turned and
// scaled arithmetic of a quarter turn at unit scale placed so works out the exact mapping: the
// one that stepping in whole pixels gives as well.
bool on_fine_grid(double v) {
    if (!(std::fabs(v) < 16777216.0)) return false;
    const double s = v * 65536.0;
    return s == static_cast<double>(static_cast<std::int64_t>(s));
}

// The picture with its origin (xo, yo) at (x, y), mirrored as mx and my tell but not turned or
// scaled, in whole pixels.
void blit_unturned(const Canvas& c, const Image& img, const Paint& paint, const BlitJob& job,
                   double x, double y, double xo, double yo, bool mx, bool my) {
    // As pixel_of(x + xo - 0.5) and first_centre_at(x - xo), without the library calls;
    // beyond a billion pixels either way they are off the canvas alike.
    const int dx = static_cast<int>(mx ? span_floor(x + xo - 0.5) : span_ceil(x - xo - 0.5));
    const int dy = static_cast<int>(my ? span_floor(y + yo - 0.5) : span_ceil(y - yo - 0.5));
    // Wholly off the canvas (a wall beyond the view, a bullet gone past the edge): nothing
    // more to do.
    const int left = mx ? dx - img.w + 1 : dx, top = my ? dy - img.h + 1 : dy;
    if (left >= c.w || top >= c.h || left + img.w <= 0 || top + img.h <= 0) return;
    dispatch<IntegerBlit>(c, paint, job, dx, mx, dy, my);
}

}  // namespace

void clear(Canvas& c, Pixel value) {
    // One block filled here, then copied over the rest by the library's copy, whose moves are
    // wider than those of a loop of ours; the block stays in the nearest cache throughout.
    constexpr std::size_t block = 1024;
    const std::size_t n = static_cast<std::size_t>(c.w) * c.h;
    const std::size_t first = std::min(n, block);
    std::fill(c.px, c.px + first, value);
    for (std::size_t done = first; done < n; done += block) {
        std::memcpy(c.px + done, c.px, std::min(block, n - done) * sizeof(Pixel));
    }
}

void fill_rect(Canvas& c, int x0, int y0, int x1, int y1, std::uint32_t colour,
               const Paint& paint) {
    const std::uint32_t a = clamp_alpha(paint.alpha);
    if (a == 0) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, c.w - 1);
    y1 = std::min(y1, c.h - 1);
    if (x0 > x1 || y0 > y1) return;
    const SpanFn fn = span_fn(c, paint);
    for (int y = y0; y <= y1; ++y) fn(c.px + static_cast<std::size_t>(y) * c.w, x0, x1, colour, a);
}

void plot(Canvas& c, int x, int y, std::uint32_t colour, const Paint& paint) {
    fill_rect(c, x, y, x, y, colour, paint);
}

void blit(Canvas& c, const Image& img, double x, double y, double xo, double yo, double xs,
          double ys, double angle, const Paint& paint) {
    if (!img.px || img.w <= 0 || img.h <= 0 || c.w <= 0 || c.h <= 0) return;
    // Sizes below a millionth of a pixel cover nothing, and above a million times they are
    // meaningless; positions beyond 1e8 are off every canvas. These bounds keep the
    // fixed-point stepping far from overflow.
    if (paint.alpha <= 0 || std::fabs(xs) < 1e-6 || std::fabs(ys) < 1e-6 || std::fabs(xs) > 1e6 ||
        std::fabs(ys) > 1e6) {
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(xs) || !std::isfinite(ys) ||
        !std::isfinite(angle) || !std::isfinite(xo) || !std::isfinite(yo) || std::fabs(x) > 1e8 ||
        std::fabs(y) > 1e8) {
        return;
    }
    BlitJob job{&c,
                &img,
                paint.tint & 255,
                (paint.tint >> 8) & 255,
                (paint.tint >> 16) & 255,
                clamp_alpha(paint.alpha),
                img.runs && img.runs->keyed};
    const bool unturned = whole_turns(angle);
    const bool unit = (xs == 1.0 || xs == -1.0) && (ys == 1.0 || ys == -1.0);
    if (unturned && unit) {
        blit_unturned(c, img, paint, job, x, y, xo, yo, xs < 0, ys < 0);
        return;
    }
    double sn, cs;
    dsincos(angle, sn, cs);
    // A quarter or half turn at unit scale, placed on whole 65536ths of a pixel: the turned
    // arithmetic below would work out the exact mapping, which whole-pixel stepping gives.
    if (unit && (sn == 0.0 || cs == 0.0) && img.w < 65536 && img.h < 65536 && c.w < 65536 &&
        c.h < 65536 && on_fine_grid(x) && on_fine_grid(y) && on_fine_grid(xo) && on_fine_grid(yo)) {
        if (sn == 0.0 && (cs == 1.0 || cs == -1.0)) {
            // u = (cs / xs) (cx - x) + xo, v = (cs / ys) (cy - y) + yo: a flip.
            blit_unturned(c, img, paint, job, x, y, xo, yo, cs / xs < 0, cs / ys < 0);
            return;
        }
        if (cs == 0.0 && (sn == 1.0 || sn == -1.0)) {
            // u = (-sn / xs) (cy - y) + xo, v = (sn / ys) (cx - x) + yo.
            const int su = -sn / xs > 0 ? 1 : -1, sv = sn / ys > 0 ? 1 : -1;
            const int cu =
                static_cast<int>(su > 0 ? -span_ceil(y - xo - 0.5) : span_floor(y + xo - 0.5));
            const int cv =
                static_cast<int>(sv > 0 ? -span_ceil(x - yo - 0.5) : span_floor(x + yo - 0.5));
            dispatch<QuarterBlit>(c, paint, job, su, cu, sv, cv);
            return;
        }
    }
    Affine m{x, y, xo, yo, cs / xs, -sn / xs, sn / ys, cs / ys, 0, 0};
    m.inv_ua = m.ua != 0.0 ? 1.0 / m.ua : 0.0;
    m.inv_va = m.va != 0.0 ? 1.0 / m.va : 0.0;
    // Rows: those of the turned rectangle's bounding box (the span test per row is exact).
    double miny = 0, maxy = 0;
    bool first = true;
    for (int k = 0; k < 4; ++k) {
        const double pu = ((k & 1) ? img.w : 0) - xo, pv = ((k & 2) ? img.h : 0) - yo;
        const double px = pu * xs, py = pv * ys;
        const double cy = y - px * sn + py * cs;
        if (first || cy < miny) miny = cy;
        if (first || cy > maxy) maxy = cy;
        first = false;
    }
    // Within a billion pixels, floor and ceil without the library calls.
    const auto floor_of = [](double v) {
        return std::fabs(v) < 1e9 ? span_floor(v) : std::floor(v);
    };
    const auto ceil_of = [](double v) { return std::fabs(v) < 1e9 ? span_ceil(v) : std::ceil(v); };
    const double r0 = std::max(0.0, floor_of(miny) - 1),
                 r1 = std::min<double>(c.h - 1, ceil_of(maxy) + 1);
    if (r0 > r1) return;
    dispatch<AffineBlit>(c, paint, job, m, static_cast<int>(r0), static_cast<int>(r1));
}

}  // namespace rt::raster

// One 240 x 160 frame of 300 sprites, by kind of sprite: plain, flipped, scaled, rotated, and
// the game's own mix (a busy level draws about 85% plain, 10% flipped and the rest scaled or
// turned, all at full alpha). Each iteration draws the same frame three ways, in turn:
//   - our renderer onto the screen (an opaque target);
//   - SDL2's own software renderer onto an opaque target of the same byte order
//     (SDL_CreateSoftwareRenderer on an XBGR8888 surface, SDL_RenderCopyExF), when SDL2 is there;
//   - the bandwidth bound: the frame's clear plus every pixel the sprites write (overdraw
//     counted) copied from memory with memcpy, the least any renderer could spend.
// The three take turns within the iteration, in a rotating order, so a busy machine slows them
// alike. The time reported is ours; the counters give the medians of the three and the ratios
// that the goals are stated in: sdl_over_ours (higher is better) and ours_over_bound (lower is
// better).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "measure.h"
#include "runtime/draw.h"
#include "runtime/sprite.h"

#ifdef FIREPIT_BENCH_SDL
#include <SDL.h>
#endif

namespace {

using bench::median;
using bench::seconds_of;

constexpr int sprite_count = 4, instance_count = 300, first_sprite = 950, side = 16;
constexpr std::uint32_t clear_colour = 0x3C281E;  // never a sprite colour: counts written pixels

enum Category { plain, flipped, scaled, rotated, game_mix };

struct Placed {
    int sprite;
    double x, y, xscale, yscale, angle;
};

// A small deterministic generator, so every renderer gets the same scene on every run.
std::uint32_t next(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

std::vector<std::uint32_t> sprite_pixels(int k) {
    std::vector<std::uint32_t> px(side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int dx = x - 8, dy = y - 8;
            const bool in =
                dx * dx + dy * dy < 60 + k * 4;  // round shapes with transparent corners
            const std::uint32_t r = 60 * k + 40, g = 255 - 16 * x, b = 16 * y;
            px[y * side + x] = in ? (r | (g << 8) | (b << 16) | 0xFF000000u) : 0;
        }
    }
    return px;
}

Placed place(Category kind, std::uint32_t& s) {
    static const double scales[] = {2, 0.5, 1.5};
    static const double angles[] = {90, 45, 30, 180, 300};
    Placed p{static_cast<int>(next(s) % sprite_count),
             static_cast<double>(next(s) % 260) - 10,
             static_cast<double>(next(s) % 180) - 10,
             1,
             1,
             0};
    if (kind == game_mix) {
        const std::uint32_t roll = next(s) % 100;
        kind = roll < 85 ? plain : roll < 95 ? flipped : roll < 98 ? scaled : rotated;
    }
    if (kind == flipped) p.xscale = -1;
    if (kind == scaled) p.xscale = p.yscale = scales[next(s) % 3];
    if (kind == rotated) p.angle = angles[next(s) % 5];
    return p;
}

std::vector<Placed> scene(Category kind) {
    std::vector<Placed> v;
    std::uint32_t s = 12345;
    for (int i = 0; i < instance_count; ++i) v.push_back(place(kind, s));
    return v;
}

void draw_ours(const std::vector<Placed>& placed) {
    rt::draw_begin_room(0, 0);
    rt::draw_clear(static_cast<int>(clear_colour));
    for (const Placed& p : placed) {
        rt::draw_sprite_ext(first_sprite + p.sprite, 0, p.x, p.y, p.xscale, p.yscale, p.angle,
                            rt::c_white, 1);
    }
    rt::draw_end_frame();
    benchmark::DoNotOptimize(rt::framebuffer_pixels()[0]);
}

// The pixels the sprites write, each drawn alone onto a cleared frame (overdraw counted).
long written_pixels(const std::vector<Placed>& placed) {
    const int n = rt::framebuffer_width() * rt::framebuffer_height();
    long written = 0;
    for (const Placed& p : placed) {
        draw_ours({p});
        const std::uint32_t* px = rt::framebuffer_pixels();
        written += std::count_if(px, px + n,
                                 [](std::uint32_t v) { return (v & 0xFFFFFF) != clear_colour; });
    }
    return written;
}

// The bandwidth bound: as many bytes as the frame writes, copied from memory into the frame.
struct Bound {
    std::vector<std::uint32_t> from, to;
    long pixels = 0;
    void run() {
        for (long left = pixels; left > 0;) {
            const long n = std::min<long>(left, static_cast<long>(to.size()));
            std::memcpy(to.data(), from.data(), static_cast<std::size_t>(n) * 4);
            left -= n;
        }
        benchmark::ClobberMemory();
    }
};

#ifdef FIREPIT_BENCH_SDL
struct SdlScene {
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> textures;
    std::vector<std::vector<std::uint32_t>> pixels;

    bool open() {
        // XBGR8888 is our byte order (R, G, B in the first three bytes) with no alpha to keep.
        target = SDL_CreateRGBSurfaceWithFormat(
            0, rt::framebuffer_width(), rt::framebuffer_height(), 32, SDL_PIXELFORMAT_XBGR8888);
        renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
        if (!renderer) return false;
        for (int k = 0; k < sprite_count; ++k) {
            pixels.push_back(sprite_pixels(k));
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                pixels.back().data(), side, side, 32, side * 4, SDL_PIXELFORMAT_RGBA32);
            SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
            SDL_FreeSurface(s);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
            textures.push_back(t);
        }
        return true;
    }
    ~SdlScene() {
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
    }
    void draw(const std::vector<Placed>& placed) {
        SDL_SetRenderDrawColor(renderer, clear_colour & 255, (clear_colour >> 8) & 255,
                               clear_colour >> 16, 255);
        SDL_RenderClear(renderer);
        for (const Placed& p : placed) {
            const double w = side * (p.xscale < 0 ? -p.xscale : p.xscale), h = side * p.yscale;
            const SDL_FRect dst{static_cast<float>(p.x - w / 2), static_cast<float>(p.y - h / 2),
                                static_cast<float>(w), static_cast<float>(h)};
            const SDL_FPoint centre{static_cast<float>(w / 2), static_cast<float>(h / 2)};
            // SDL turns clockwise; ours counter-clockwise.
            SDL_RenderCopyExF(renderer, textures[p.sprite], nullptr, &dst, -p.angle, &centre,
                              p.xscale < 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(static_cast<std::uint32_t*>(target->pixels)[0]);
    }
};
#endif

void BM_DrawFrame(benchmark::State& state, Category kind) {
    for (int k = 0; k < sprite_count; ++k) {
        rt::Sprite s;
        s.name = "bench";
        s.width = s.height = side;
        s.xorigin = s.yorigin = side / 2;
        s.frames.push_back(sprite_pixels(k));
        rt::sprite_register(first_sprite + k, s);
    }
    rt::renderer_set_rasterize(true);
    const std::vector<Placed> placed = scene(kind);
    const int frame_px = rt::framebuffer_width() * rt::framebuffer_height();
    Bound bound{std::vector<std::uint32_t>(frame_px, 0xFF102030u),
                std::vector<std::uint32_t>(frame_px), frame_px + written_pixels(placed)};
#ifdef FIREPIT_BENCH_SDL
    SdlScene sdl;
    if (!sdl.open()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
#endif
    std::vector<double> ours, theirs, least;
    int turn = 0;
    for (auto _ : state) {
        double t_ours = 0;
        for (int k = 0; k < 3; ++k) {
            switch ((turn + k) % 3) {
                case 0:
                    t_ours = seconds_of([&] { draw_ours(placed); });
                    ours.push_back(t_ours);
                    break;
                case 1:
#ifdef FIREPIT_BENCH_SDL
                    theirs.push_back(seconds_of([&] { sdl.draw(placed); }));
#endif
                    break;
                default:
                    least.push_back(seconds_of([&] { bound.run(); }));
            }
        }
        turn = (turn + 1) % 3;
        state.SetIterationTime(t_ours);
    }
    const double m_ours = median(ours), m_least = median(least);
    state.counters["ours_us"] = m_ours * 1e6;
    state.counters["bound_us"] = m_least * 1e6;
    state.counters["ours_over_bound"] = m_least > 0 ? m_ours / m_least : 0;
    state.counters["written_px"] = static_cast<double>(bound.pixels - frame_px);
#ifdef FIREPIT_BENCH_SDL
    const double m_sdl = median(theirs);
    state.counters["sdl_us"] = m_sdl * 1e6;
    state.counters["sdl_over_ours"] = m_ours > 0 ? m_sdl / m_ours : 0;
#endif
    for (int k = 0; k < sprite_count; ++k) rt::sprite_delete(first_sprite + k);
}
BENCHMARK_CAPTURE(BM_DrawFrame, plain, plain)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrame, flipped, flipped)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrame, scaled, scaled)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrame, rotated, rotated)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrame, game_mix, game_mix)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// One 240 x 160 frame of 300 sprites (mixed scales, rotations and alphas), drawn by our
// renderer and, when SDL2 is there, by SDL2's own software renderer doing the same work
// (SDL_CreateSoftwareRenderer on an SDL surface, SDL_RenderCopyEx with the same sprites).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/draw.h"
#include "runtime/sprite.h"

#ifdef FIREPIT_BENCH_SDL
#include <SDL.h>
#endif

namespace {

constexpr int sprite_count = 4, instance_count = 300, first_sprite = 950, side = 16;

struct Placed {
    int sprite;
    double x, y, xscale, yscale, angle, alpha;
};

// A small deterministic generator, so both renderers get the same scene on every run.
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

const std::vector<Placed>& scene() {
    static const std::vector<Placed> placed = [] {
        std::vector<Placed> v;
        std::uint32_t s = 12345;
        const double scales[] = {1, 1, 1, -1, 2, 0.5, 1.5, -1.5};
        const double angles[] = {0, 0, 0, 90, 45, 30, 180, 300};
        const double alphas[] = {1, 1, 0.5, 0.75};
        for (int i = 0; i < instance_count; ++i) {
            Placed p;
            p.sprite = static_cast<int>(next(s) % sprite_count);
            p.x = next(s) % 260 - 10;
            p.y = next(s) % 180 - 10;
            p.xscale = scales[next(s) % 8];
            p.yscale = p.xscale < 0 ? -p.xscale : p.xscale;
            p.angle = angles[next(s) % 8];
            p.alpha = alphas[next(s) % 4];
            v.push_back(p);
        }
        return v;
    }();
    return placed;
}

void BM_DrawFrame_Firepit(benchmark::State& state) {
    for (int k = 0; k < sprite_count; ++k) {
        rt::Sprite s;
        s.name = "bench";
        s.width = s.height = side;
        s.xorigin = s.yorigin = side / 2;
        s.frames.push_back(sprite_pixels(k));
        rt::sprite_register(first_sprite + k, s);
    }
    rt::renderer_set_rasterize(true);
    for (auto _ : state) {
        rt::draw_begin_room(0, 0);
        rt::draw_clear(rt::make_colour_rgb(30, 40, 60));
        for (const Placed& p : scene()) {
            rt::draw_sprite_ext(first_sprite + p.sprite, 0, p.x, p.y, p.xscale, p.yscale, p.angle,
                                rt::c_white, p.alpha);
        }
        rt::draw_end_frame();
        benchmark::DoNotOptimize(rt::framebuffer_pixels()[0]);
    }
    for (int k = 0; k < sprite_count; ++k) rt::sprite_delete(first_sprite + k);
}
BENCHMARK(BM_DrawFrame_Firepit)->Unit(benchmark::kMicrosecond);

#ifdef FIREPIT_BENCH_SDL
void BM_DrawFrame_SDL2Software(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 240, 160, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<SDL_Texture*> textures;
    std::vector<std::vector<std::uint32_t>> pixels;
    for (int k = 0; k < sprite_count; ++k) {
        pixels.push_back(sprite_pixels(k));
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.back().data(), side, side, 32,
                                                            side * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        textures.push_back(t);
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 30, 40, 60, 255);
        SDL_RenderClear(renderer);
        for (const Placed& p : scene()) {
            const double w = side * (p.xscale < 0 ? -p.xscale : p.xscale), h = side * p.yscale;
            const SDL_FRect dst{static_cast<float>(p.x - w / 2), static_cast<float>(p.y - h / 2),
                                static_cast<float>(w), static_cast<float>(h)};
            const SDL_FPoint centre{static_cast<float>(w / 2), static_cast<float>(h / 2)};
            SDL_SetTextureAlphaMod(textures[p.sprite], static_cast<Uint8>(p.alpha * 255 + 0.5));
            // SDL turns clockwise; ours counter-clockwise.
            SDL_RenderCopyExF(renderer, textures[p.sprite], nullptr, &dst, -p.angle, &centre,
                              p.xscale < 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(static_cast<std::uint32_t*>(target->pixels)[0]);
    }
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_DrawFrame_SDL2Software)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

// The pixel engine under the draw functions: blending, filled spans and sprite blits into a
// canvas of rt::Pixel. It knows nothing of the draw state; draw.cpp turns the game's calls
// into these.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/sprite.h"

namespace rt::raster {

enum Blend { blend_normal = 0, blend_add = 1 };

// A drawing target. The screen keeps its alpha at 255 (opaque); a surface keeps the alpha it
// is drawn with, so a picture made on it can become a sprite with transparent parts.
struct Canvas {
    Pixel* px = nullptr;
    int w = 0, h = 0;
    bool opaque = true;
};

struct Image {
    const Pixel* px = nullptr;
    int w = 0, h = 0;
    // The picture's runs when known (sprites and backgrounds): blits that do not turn the
    // picture then skip transparent gaps and copy opaque runs whole. Without them every pixel
    // is looked at.
    const FrameRuns* runs = nullptr;
};

// How a source pixel lands: a tint that multiplies red, green and blue (0xFFFFFF leaves them),
// an alpha 0..255 that multiplies the source's own, and a blend mode.
struct Paint {
    std::uint32_t tint = 0xFFFFFF;
    int alpha = 255;
    int blend = blend_normal;
};

// The pixel whose area holds the point: pixel p covers [p, p + 1).
inline int pixel_of(double v) {
    return static_cast<int>(std::floor(v));
}
// The first pixel whose centre lies at or after an edge: areas cover the pixels whose centres
// fall inside them, left and top edges included.
inline int first_centre_at(double edge) {
    return static_cast<int>(std::ceil(edge - 0.5));
}

// Every pixel of the canvas set to one value (no blending).
void clear(Canvas& c, Pixel value);
// The pixels x0..x1, y0..y1 (inclusive, clipped) painted with the colour.
void fill_rect(Canvas& c, int x0, int y0, int x1, int y1, std::uint32_t colour, const Paint& paint);
void plot(Canvas& c, int x, int y, std::uint32_t colour, const Paint& paint);

// The image placed with its origin (xo, yo) at (x, y) in canvas pixels, scaled by (xs, ys)
// and then turned by angle degrees counter-clockwise. A canvas pixel is covered when its
// centre maps inside the image; the image pixel under that point is taken (nearest).
void blit(Canvas& c, const Image& img, double x, double y, double xo, double yo, double xs,
          double ys, double angle, const Paint& paint);

}  // namespace rt::raster

// The program's screenshots, read back for whole-program checks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_runner.h"
#include "runtime/png.h"

namespace e2e {

// A screenshot read back through libpng.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return rgb.at(static_cast<size_t>(y) * width + x); }
};
inline Picture load_png_data(const std::string& png) {
    Picture p;
    std::vector<std::uint32_t> rgba;
    if (!rt::png_decode(png, rgba, p.width, p.height)) return {};
    for (std::uint32_t c : rgba) p.rgb.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    return p;
}
inline Picture load_png(const std::string& path) {
    return load_png_data(read_file(path));
}
inline int count_white(const Picture& p) {
    int n = 0;
    for (std::uint32_t c : p.rgb) n += c == 0xFFFFFF;
    return n;
}

// The leftmost and rightmost white pixel in the rows top..bottom; {-1, -1} when none.
inline std::pair<int, int> white_extent(const Picture& p, int top, int bottom) {
    int lo = -1, hi = -1;
    for (int y = top; y <= bottom && y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) != 0xFFFFFF) continue;
            if (lo < 0 || x < lo) lo = x;
            if (x > hi) hi = x;
        }
    }
    return {lo, hi};
}

// The mean brightness (0..255, the three channels averaged) of the rows top..bottom.
inline double brightness(const Picture& p, int top, int bottom) {
    double sum = 0;
    int n = 0;
    for (int y = top; y <= bottom && y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, y);
            sum += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
            n += 3;
        }
    }
    return n ? sum / n : 0;
}

}  // namespace e2e

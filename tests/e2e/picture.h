// The program's screenshots, read back for whole-program checks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_runner.h"

namespace e2e {

// The screenshots are PNGs of stored (uncompressed) blocks: enough of a reader for them.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return rgb.at(static_cast<size_t>(y) * width + x); }
};
inline std::uint32_t be32(const std::string& s, size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) |
           (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}
inline Picture load_png(const std::string& path) {
    const std::string png = read_file(path);
    Picture p;
    std::string idat;
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const std::uint32_t len = be32(png, pos);
        const std::string type = png.substr(pos + 4, 4);
        if (type == "IHDR") {
            p.width = static_cast<int>(be32(png, pos + 8));
            p.height = static_cast<int>(be32(png, pos + 12));
        } else if (type == "IDAT") {
            idat += png.substr(pos + 8, len);
        }
        pos += 12 + len;
    }
    std::string raw;
    for (size_t z = 2; z + 5 <= idat.size();) {
        const bool last = idat[z] & 1;
        const size_t n = std::uint8_t(idat[z + 1]) | (std::uint8_t(idat[z + 2]) << 8);
        raw += idat.substr(z + 5, n);
        z += 5 + n;
        if (last) break;
    }
    const size_t stride = 1 + 4 * static_cast<size_t>(p.width);
    if (raw.size() != stride * p.height) return {};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const size_t q = y * stride + 1 + 4 * x;
            p.rgb.push_back((std::uint32_t(std::uint8_t(raw[q])) << 16) |
                            (std::uint32_t(std::uint8_t(raw[q + 1])) << 8) |
                            std::uint8_t(raw[q + 2]));
        }
    }
    return p;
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

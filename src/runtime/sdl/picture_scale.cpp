/*
 * Nearest-pixel scaling driven by a table giving the source column for each target column. Target
 * rows are built from top to bottom, gathering pixels through that table or copying the finished
 * row above. The table outlives the call, so pictures of unchanged widths reuse it.
 */
#include "runtime/sdl/picture_scale.h"

#include <cstring>

namespace rt {

namespace {

// One target row from a source row, pixels of B bytes: each copy is a single move.
template <int B>
void spread(const std::uint8_t* in, std::uint8_t* out, const int* columns, int dw) {
    for (int x = 0; x < dw; ++x) {
        std::memcpy(out + static_cast<size_t>(x) * B, in + static_cast<size_t>(columns[x]) * B, B);
    }
}

}  // namespace

void PictureScaler::scale(const std::uint8_t* src, int sw, int sh, int src_pitch, int bpp,
                          std::uint8_t* dst, int dw, int dh, int dst_pitch) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || bpp <= 0) return;
    // Heights are left out of the test because the table depends on the two widths alone.
    if (sw != sw_ || dw != dw_) {
        columns_.resize(static_cast<size_t>(dw));
        for (int x = 0; x < dw; ++x) {
            // Widened so that x * sw cannot overflow an int. With sw 240 and dw 720, x = 5 gives
            // 1200 / 720 = 1; x < dw keeps the result below sw.
            columns_[static_cast<size_t>(x)] =
                static_cast<int>(static_cast<long long>(x) * sw / dw);
        }
        sw_ = sw;
        dw_ = dw;
    }
    const size_t row_bytes = static_cast<size_t>(dw) * static_cast<size_t>(bpp);
    int spread_row = -1;  // the source row the last target row holds
    std::uint8_t* last = nullptr;
    for (int y = 0; y < dh; ++y) {
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dst_pitch;
        const int sy = static_cast<int>(static_cast<long long>(y) * sh / dh);
        if (sy == spread_row) {
            std::memcpy(out, last, row_bytes);
            continue;
        }
        const std::uint8_t* in = src + static_cast<std::ptrdiff_t>(sy) * src_pitch;
        if (bpp == 4) {
            spread<4>(in, out, columns_.data(), dw);
        } else {
            for (int x = 0; x < dw; ++x) {
                std::memcpy(out + static_cast<size_t>(x) * bpp,
                            in + static_cast<size_t>(columns_[static_cast<size_t>(x)]) * bpp,
                            static_cast<size_t>(bpp));
            }
        }
        spread_row = sy;
        last = out;
    }
}

}  // namespace rt

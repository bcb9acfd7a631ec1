#include "lockstep/checksum.h"

#include <array>

#include "runtime/buffer.h"

namespace {

constexpr std::int32_t kPolynomial = -306674912;  // 0xEDB88320 as a signed 32-bit number

// Arithmetic right shift, spelled out so it does not rest on the compiler's choice.
constexpr std::int32_t sar(std::int32_t v, int n) {
    return v >= 0 ? (v >> n) : ~((~v) >> n);
}

constexpr std::array<std::int32_t, 256> make_table() {
    std::array<std::int32_t, 256> table{};
    for (int n = 0; n < 256; ++n) {
        std::int32_t t = n;
        for (int k = 0; k < 8; ++k) t = (t & 1) ? (sar(t, 1) ^ kPolynomial) : sar(t, 1);
        table[n] = t;
    }
    return table;
}

constexpr std::array<std::int32_t, 256> kTable = make_table();

inline std::int32_t step(std::int32_t crc, std::uint8_t b) {
    return sar(crc, 8) ^ kTable[(crc ^ b) & 255];
}

}  // namespace

std::int32_t dp_crc32(int buffer, int offset, int size) {
    const int storage = rt::buffer_get_size(buffer);
    const std::uint8_t* data = rt::buffer_data(buffer);
    // Every frame's bytes lie inside their buffer: those take the straight loop.
    if (data && offset >= 0 && size >= 0 && static_cast<long long>(offset) + size <= storage) {
        return dp_crc32_bytes(data + offset, size);
    }
    std::int32_t crc = -1;
    for (long long p = offset; p < static_cast<long long>(offset) + size; ++p) {
        const std::uint8_t b = (data && p >= 0 && p < storage) ? data[p] : 0;
        crc = step(crc, b);
    }
    return ~crc;
}

std::int32_t dp_crc32_bytes(const std::uint8_t* bytes, int size) {
    std::int32_t crc = -1;
    for (int p = 0; p < size; ++p) crc = step(crc, bytes[p]);
    return ~crc;
}

int dp_crc16(int buffer, int offset, int size) {
    const auto c = static_cast<std::uint32_t>(dp_crc32(buffer, offset, size));
    return static_cast<int>((c & 0xFFFF) ^ ((c >> 16) & 0xFFFF));
}

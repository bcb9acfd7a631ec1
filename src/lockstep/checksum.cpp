#include "lockstep/checksum.h"

#include <array>
#include <climits>

#include "lockstep/checksum_paths.h"
#include "runtime/buffer.h"

namespace {

using crc32_paths::sar;

constexpr std::array<std::int32_t, 256> make_table() {
    std::array<std::int32_t, 256> table{};
    for (int n = 0; n < 256; ++n) {
        std::int32_t t = n;
        for (int k = 0; k < 8; ++k) t = crc32_paths::bit_step(t);
        table[n] = t;
    }
    return table;
}

constexpr std::array<std::int32_t, 256> kTable = make_table();

inline std::int32_t step(std::int32_t crc, std::uint8_t b) {
    return sar(crc, 8) ^ kTable[(crc ^ b) & 255];
}

// Eight bytes at a time. Every step is linear over the bits (the sign-keeping shift only copies
// a bit), so eight steps are the exclusive or of what each part of the input becomes by the
// end of the eighth. A data byte is xored into the register's low byte before its step;
// kSlices[j][v] is v after the last 8 - j steps with no further data. The register's own four
// bytes take the same road as the first four data bytes, but for its sign bit: shifted down,
// it copies itself into the bytes above, which a data byte entering low never does.
// kSignCarry is what that copying adds by the end of the eighth step.
using Slices = std::array<std::array<std::int32_t, 256>, 8>;

constexpr std::int32_t after_steps(std::int32_t c, int steps) {
    for (int k = 0; k < steps; ++k) c = sar(c, 8) ^ kTable[c & 255];
    return c;
}

constexpr Slices make_slices() {
    Slices s{};
    for (int v = 0; v < 256; ++v) {
        for (int j = 0; j < 8; ++j) {
            s[static_cast<std::size_t>(j)][static_cast<std::size_t>(v)] = after_steps(v, 8 - j);
        }
    }
    return s;
}

constexpr Slices kSlices = make_slices();
constexpr std::int32_t kSignCarry = after_steps(INT32_MIN, 8) ^ after_steps(0x80, 5);

// Below this many bytes the tables are as quick as folding's set-up and finish (measured in
// the checksum benchmark).
constexpr int kFoldingFrom = 32;

std::uint32_t load32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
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
    // The processor is asked once.
    static const bool folding = crc32_paths::folding_supported();
    if (folding && size >= kFoldingFrom) return crc32_paths::by_folding(bytes, size);
    return crc32_paths::by_table(bytes, size);
}

int dp_crc16(int buffer, int offset, int size) {
    const auto c = static_cast<std::uint32_t>(dp_crc32(buffer, offset, size));
    return static_cast<int>((c & 0xFFFF) ^ ((c >> 16) & 0xFFFF));
}

namespace crc32_paths {

std::int32_t update(std::int32_t crc, const std::uint8_t* bytes, int size) {
    int p = 0;
    for (; p + 8 <= size; p += 8) {
        const std::uint32_t w = static_cast<std::uint32_t>(crc) ^ load32(bytes + p);
        const std::uint8_t* q = bytes + p + 4;
        crc = kSlices[0][w & 255] ^ kSlices[1][(w >> 8) & 255] ^ kSlices[2][(w >> 16) & 255] ^
              kSlices[3][w >> 24] ^ kSlices[4][q[0]] ^ kSlices[5][q[1]] ^ kSlices[6][q[2]] ^
              kSlices[7][q[3]] ^ (crc < 0 ? kSignCarry : 0);
    }
    for (; p < size; ++p) crc = step(crc, bytes[p]);
    return crc;
}

std::int32_t by_table(const std::uint8_t* bytes, int size) {
    return ~update(-1, bytes, size);
}

}  // namespace crc32_paths

// The two ways the checksum is computed over plain bytes, for the checksum's own files and its
// tests: byte tables on any processor, and carry-less multiplication where the processor has it.
// Both give exactly dp_crc32_bytes's values.
#pragma once

#include <cstdint>

namespace crc32_paths {

constexpr std::int32_t kPolynomial = -306674912;  // 0xEDB88320 as a signed 32-bit number

// Arithmetic right shift, spelled out so it does not rest on the compiler's choice.
constexpr std::int32_t sar(std::int32_t v, int n) {
    return v >= 0 ? (v >> n) : ~((~v) >> n);
}

// One of the eight shift steps a byte takes.
constexpr std::int32_t bit_step(std::int32_t t) {
    return (t & 1) ? (sar(t, 1) ^ kPolynomial) : sar(t, 1);
}

// The register after the bytes, from the given register, with no start value and no final
// complement: by_table(b, n) is ~update(-1, b, n).
std::int32_t update(std::int32_t crc, const std::uint8_t* bytes, int size);

// The whole checksum by tables, eight bytes at a time.
std::int32_t by_table(const std::uint8_t* bytes, int size);

// Whether by_folding may run on this processor.
bool folding_supported();
// The whole checksum by folding sixteen bytes at a time; for inputs of kFoldingMin bytes or
// more, and only where folding_supported() (elsewhere it takes the tables).
constexpr int kFoldingMin = 16;
std::int32_t by_folding(const std::uint8_t* bytes, int size);

}  // namespace crc32_paths

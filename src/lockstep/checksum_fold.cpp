// The checksum by carry-less multiplication, sixteen bytes a step, on x86-64 processors that have
// it.
//
// Why it works. A byte is xored into the register's low byte and then takes eight shift steps;
// each step, t -> sar(t, 1) ^ (t odd ? P : 0), is linear over the bits (the sign-keeping shift
// only copies bit 31). Call it L and let e0 be the register with only bit 0 set. Bit i of a byte
// (i = 0..7) enters as bit i, and i steps later it is e0, so a data bit followed by m more bits
// of input ends as L^(m + 1)(e0). With Q the least polynomial for which Q(L)(e0) = 0, the
// register for start value 0 is then R(L)(e0), R = y * M(y) mod Q, where M is the input read as
// a polynomial, the first byte's bit 0 its highest term and the last byte's bit 7 its lowest.
// So two inputs of the same length whose polynomials agree modulo Q leave the same register:
// folding replaces the input, sixteen bytes at a time, by a shorter one with the same remainder,
// and the tables finish the last sixteen bytes and the few after them. Q is found below from
// e0, L(e0), L^2(e0), ... as the first of them that is a sum of those before; it has degree 30.
//
// Folding. Sixteen bytes at a time sit in a 128-bit lane as loaded, bit p of the lane the input's
// term of degree D - p. Carry-less multiplication of the lane's low half by a 64-bit constant
// whose bit p stands for y^(63 - p) yields 127 bits in the same reflected order; with the
// constant holding K = y^m mod Q in its top bits, the product read as a lane whose top term lies
// m - 63 terms below the half's top term has the half's remainder. Moving a lane F bytes ahead
// thus takes m = 8F + 63 for its low half and 8F - 1 for its high half (64 terms lower); the two
// products, xored together, are the lane's stand-in at its new place, where it is xored into
// the input found there.
//
// The start value. The register's start value -1 lies in the span of e0, L(e0), ..., so after
// the first four bytes its part equals what some four bytes of input leave from 0: xoring those
// bytes (kStart, found below by solving for them) into the first four runs the rest from 0.
#include <array>
#include <cstdint>

#include "lockstep/checksum_paths.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define FIREPIT_CRC_FOLDING 1
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

namespace crc32_paths {
namespace {

// Vectors of GF(2)^32 as bits of a word.
template <std::size_t N>
struct Vectors {
    std::array<std::uint32_t, N> v{};
    int count = 0;
};

// Which of the vectors xor to target: a mask over their indices, or found = false.
struct Combination {
    bool found = false;
    std::uint64_t mask = 0;
};

template <std::size_t N>
constexpr Combination combination_of(const Vectors<N>& vectors, std::uint32_t target) {
    // Elimination on pivots, each kept with the indices that make it up.
    std::array<std::uint32_t, 32> pivot{};
    std::array<std::uint64_t, 32> made_of{};
    for (int j = 0; j < vectors.count; ++j) {
        std::uint32_t v = vectors.v[static_cast<std::size_t>(j)];
        std::uint64_t mask = std::uint64_t{1} << j;
        for (int bit = 31; bit >= 0 && v; --bit) {
            if (!((v >> bit) & 1)) continue;
            const auto b = static_cast<std::size_t>(bit);
            if (pivot[b]) {
                v ^= pivot[b];
                mask ^= made_of[b];
            } else {
                pivot[b] = v;
                made_of[b] = mask;
                v = 0;
            }
        }
    }
    Combination c;
    std::uint32_t v = target;
    for (int bit = 31; bit >= 0 && v; --bit) {
        if (!((v >> bit) & 1)) continue;
        const auto b = static_cast<std::size_t>(bit);
        if (!pivot[b]) return c;
        v ^= pivot[b];
        c.mask ^= made_of[b];
    }
    c.found = true;
    return c;
}

constexpr std::uint32_t steps(std::uint32_t t, int count) {
    for (int k = 0; k < count; ++k)
        t = static_cast<std::uint32_t>(bit_step(static_cast<std::int32_t>(t)));
    return t;
}

struct Modulus {
    std::uint64_t poly = 0;  // bit k: the term y^k
    int degree = 0;
};

constexpr Modulus find_modulus() {
    Vectors<33> powers;
    powers.v[0] = 1;
    powers.count = 1;
    for (;;) {
        const std::uint32_t next = steps(powers.v[static_cast<std::size_t>(powers.count - 1)], 1);
        const Combination c = combination_of(powers, next);
        if (c.found) return {(std::uint64_t{1} << powers.count) | c.mask, powers.count};
        powers.v[static_cast<std::size_t>(powers.count++)] = next;
    }
}

constexpr Modulus kModulus = find_modulus();
static_assert(kModulus.degree <= 32 && (kModulus.poly & 1), "a modulus of 32 bits, prime to y");

// The register from 0 after four bytes whose little-endian word is w.
constexpr std::uint32_t after_word(std::uint32_t w) {
    std::uint32_t t = 0;
    for (int k = 0; k < 4; ++k) t = steps(t ^ ((w >> (8 * k)) & 255), 8);
    return t;
}

// The four bytes that stand for the start value.
constexpr std::uint32_t find_start() {
    Vectors<32> columns;
    for (int p = 0; p < 32; ++p)
        columns.v[static_cast<std::size_t>(p)] = after_word(std::uint32_t{1} << p);
    columns.count = 32;
    const Combination c = combination_of(columns, steps(0xFFFFFFFFu, 32));
    return c.found ? static_cast<std::uint32_t>(c.mask) : 0;
}

constexpr std::uint32_t kStart = find_start();
static_assert(after_word(kStart) == steps(0xFFFFFFFFu, 32), "the start value stands as four bytes");

}  // namespace

#ifdef FIREPIT_CRC_FOLDING

namespace {

// y^m mod Q.
constexpr std::uint64_t power_of_y(int m) {
    std::uint64_t r = 1;
    for (int k = 0; k < m; ++k) {
        r <<= 1;
        if ((r >> kModulus.degree) & 1) r ^= kModulus.poly;
    }
    return r;
}

constexpr std::uint64_t reversed(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int k = 0; k < 64; ++k) r |= ((v >> k) & 1) << (63 - k);
    return r;
}

// The pair of constants that moves a lane F bytes ahead: {for the low half, for the high half}.
struct Fold {
    std::uint64_t low, high;
};

constexpr Fold fold_by(int bytes) {
    return {reversed(power_of_y(8 * bytes + 63)), reversed(power_of_y(8 * bytes - 1))};
}

constexpr Fold kBy16 = fold_by(16);
constexpr Fold kBy32 = fold_by(32);
constexpr Fold kBy48 = fold_by(48);
constexpr Fold kBy64 = fold_by(64);

__attribute__((target("pclmul"))) inline __m128i constants(Fold f) {
    return _mm_set_epi64x(static_cast<long long>(f.high), static_cast<long long>(f.low));
}

__attribute__((target("pclmul"))) inline __m128i ahead(__m128i lane, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11));
}

__attribute__((target("pclmul"))) inline __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul"))) std::int32_t fold(const std::uint8_t* bytes, int size) {
    const __m128i start = _mm_cvtsi32_si128(static_cast<int>(kStart));
    const __m128i by16 = constants(kBy16);
    __m128i lane = _mm_xor_si128(load(bytes), start);
    int p = 16;
    if (size >= 64) {
        // Four lanes side by side, each moved 64 bytes a step, then gathered into the last.
        const __m128i by64 = constants(kBy64);
        __m128i l1 = load(bytes + 16), l2 = load(bytes + 32), l3 = load(bytes + 48);
        for (p = 64; p + 64 <= size; p += 64) {
            lane = _mm_xor_si128(ahead(lane, by64), load(bytes + p));
            l1 = _mm_xor_si128(ahead(l1, by64), load(bytes + p + 16));
            l2 = _mm_xor_si128(ahead(l2, by64), load(bytes + p + 32));
            l3 = _mm_xor_si128(ahead(l3, by64), load(bytes + p + 48));
        }
        lane =
            _mm_xor_si128(_mm_xor_si128(ahead(lane, constants(kBy48)), ahead(l1, constants(kBy32))),
                          _mm_xor_si128(ahead(l2, by16), l3));
    }
    for (; p + 16 <= size; p += 16) lane = _mm_xor_si128(ahead(lane, by16), load(bytes + p));
    alignas(16) std::uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), lane);
    return ~update(update(0, last, 16), bytes + p, size - p);
}

}  // namespace

bool folding_supported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul");
}

std::int32_t by_folding(const std::uint8_t* bytes, int size) {
    if (size < kFoldingMin) return by_table(bytes, size);
    return fold(bytes, size);
}

#else

bool folding_supported() {
    return false;
}

std::int32_t by_folding(const std::uint8_t* bytes, int size) {
    return by_table(bytes, size);
}

#endif

}  // namespace crc32_paths

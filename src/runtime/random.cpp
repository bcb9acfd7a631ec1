#include "runtime/random.h"

#include <cmath>
#include <cstddef>

#include "runtime/real.h"

namespace rt {

namespace {

// xoshiro256** (Blackman and Vigna), its state filled from the seed by splitmix64 as its
// authors recommend. Both are fixed integer arithmetic, so every peer draws the same numbers.
struct Generator {
    std::uint64_t s[4];
};

constexpr std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr Generator seeded(std::int64_t seed) {
    std::uint64_t x = static_cast<std::uint64_t>(seed);
    Generator g{};
    for (std::uint64_t& word : g.s) word = splitmix64(x);
    return g;
}

constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

constexpr std::int64_t kSeedMask = 0x7FFFFFFF;  // seeds live in 0 .. 2^31 - 1

// Constant-initialised, so a draw made while other globals are being built still finds it seeded.
constinit Generator g_gen = seeded(0);
constinit std::int64_t g_seed = 0;
constinit std::uint64_t g_draws = 0;

std::uint64_t next_u64() {
    ++g_draws;
    std::uint64_t* s = g_gen.s;
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

// One draw: uniform in [0, 1) from the top 53 bits, every value a multiple of 2^-53.
double unit() { return static_cast<double>(next_u64() >> 11) * 0x1.0p-53; }

// A whole number in [lo, hi] (both whole, lo <= hi) from one unit draw. u * count stays below
// count in doubles, so hi is the largest possible result.
double whole_between(double u, double lo, double hi) {
    return lo + rt::floor(u * (hi - lo + 1));
}

}  // namespace

void random_set_seed(std::int64_t seed) {
    // Two's complement makes the mask a true modulo 2^31, negative seeds included.
    g_seed = seed & kSeedMask;
    g_gen = seeded(g_seed);
}

std::int64_t random_get_seed() { return g_seed; }

double random(double x) {
    const double u = unit();
    return u * x;
}

double random_range(double a, double b) {
    const double u = unit();
    return a + u * (b - a);
}

double irandom(double x) {
    const double u = unit();
    const double n = rt::floor(x);
    return n >= 0 ? whole_between(u, 0, n) : whole_between(u, n, 0);
}

double irandom_range(double a, double b) {
    const double u = unit();
    const double ra = rt::round(a);
    const double rb = rt::round(b);
    return ra <= rb ? whole_between(u, ra, rb) : whole_between(u, rb, ra);
}

double choose(std::initializer_list<double> values) {
    const double u = unit();
    if (values.size() == 0) return 0;
    const auto index = static_cast<std::size_t>(u * static_cast<double>(values.size()));
    return values.begin()[index < values.size() ? index : values.size() - 1];
}

std::uint64_t random_draw_count() { return g_draws; }

}  // namespace rt

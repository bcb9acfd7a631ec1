/*
 * Checks the seeded random generator: that a seed fixes the sequence, how seeds are brought into
 * range, that a call costs one draw whatever its arguments, and where results may fall. The
 * generator is global state, so each test holds a SeedGuard and sets its own seed before drawing.
 * Several tests work by replay: seed, draw, seed again and compare.
 */
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

// Restores the generator's seed after a test; the draws themselves are not undone.
struct SeedGuard {
    std::int64_t saved = rt::random_get_seed();
    ~SeedGuard() { rt::random_set_seed(saved); }
};

// Seeds first, so the result depends on the arguments alone and not on earlier draws.
std::vector<double> draws(std::int64_t seed, int n) {
    rt::random_set_seed(seed);
    std::vector<double> out;
    for (int k = 0; k < n; ++k) out.push_back(rt::random(1000));
    return out;
}

TEST(Random, SameSeedSameDraws) {
    SeedGuard guard;
    const std::vector<double> a = draws(12345, 50);
    rt::random(1);  // state moved on; reseeding must bring it back
    EXPECT_EQ(draws(12345, 50), a);
    EXPECT_NE(draws(12346, 50), a);
    EXPECT_NE(draws(0, 50), a);
}

TEST(Random, SeedsAreReducedIntoRange) {
    SeedGuard guard;
    struct Case { std::int64_t in, kept; };
    // The kept seed is the input modulo 2^31 and never negative: -1 becomes 2147483647, and 2^40 +
    // 7 becomes 7 because 2^40 is a multiple of 2^31.
    const Case cases[] = {{0, 0}, {2147483647, 2147483647}, {2147483648, 0}, {2147483649, 1},
                          {-1, 2147483647}, {-2147483648, 0}, {(1LL << 40) + 7, 7}};
    for (const Case& c : cases) {
        rt::random_set_seed(c.in);
        EXPECT_EQ(rt::random_get_seed(), c.kept) << c.in;
        // The getter alone would not show a difference in hidden state, so the raw and the reduced
        // seed must also give the same first draw.
        const double first = rt::random(1);
        rt::random_set_seed(c.kept);
        EXPECT_EQ(rt::random(1), first) << c.in;
    }
}

TEST(Random, EveryCallIsExactlyOneDraw) {
    SeedGuard guard;
    rt::random_set_seed(7);
    // Zero, negative, reversed and empty arguments stand beside ordinary ones: a shortcut that
    // returned without drawing would shift all later results of the same seed.
    const std::function<void()> calls[] = {
        [] { rt::random(10); },          [] { rt::random(0); },
        [] { rt::random(-3); },          [] { rt::random_range(5, 5); },
        [] { rt::random_range(-2, 8); }, [] { rt::irandom(0); },
        [] { rt::irandom(1e9); },        [] { rt::irandom(-4); },
        [] { rt::irandom_range(3, 3); }, [] { rt::irandom_range(9, -9); },
        [] { rt::choose({}); },          [] { rt::choose({4}); },
        [] { rt::choose({1, 2, 3}); },
    };
    for (std::size_t k = 0; k < std::size(calls); ++k) {
        const std::uint64_t before = rt::random_draw_count();
        calls[k]();
        EXPECT_EQ(rt::random_draw_count(), before + 1) << "call " << k;
    }
    EXPECT_EQ(rt::random(0), 0);
    EXPECT_EQ(rt::choose({}), 0);
}

TEST(Random, DegenerateRangesStillAdvanceTheSequence) {
    SeedGuard guard;
    rt::random_set_seed(99);
    rt::random(5);
    const double second = rt::random(5);
    rt::random_set_seed(99);
    // Takes the place of the first random(5). It has nothing to pick, yet the next draw must be
    // the second of the sequence.
    rt::choose({});
    EXPECT_EQ(rt::random(5), second);
}

TEST(Random, ResultsStayInTheirRanges) {
    SeedGuard guard;
    rt::random_set_seed(2024);
    std::set<double> seen_irandom, seen_negative, seen_range, seen_choose;
    // With 20000 rounds each possible value is practically certain to turn up, so the sets show
    // that both ends are reached and nothing lies beyond them.
    for (int k = 0; k < 20000; ++k) {
        const double r = rt::random(3);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 3);
        const double rr = rt::random_range(-2, 0.5);
        EXPECT_GE(rr, -2);
        EXPECT_LT(rr, 0.5);
        seen_irandom.insert(rt::irandom(3.9));       // 0 .. 3
        seen_negative.insert(rt::irandom(-2.5));     // -3 .. 0
        seen_range.insert(rt::irandom_range(4.5, 1.6));  // round: 4 and 2 -> 2 .. 4
        seen_choose.insert(rt::choose({7, 8, 9}));
    }
    EXPECT_EQ(seen_irandom, (std::set<double>{0, 1, 2, 3}));
    EXPECT_EQ(seen_negative, (std::set<double>{-3, -2, -1, 0}));
    EXPECT_EQ(seen_range, (std::set<double>{2, 3, 4}));
    EXPECT_EQ(seen_choose, (std::set<double>{7, 8, 9}));
}

TEST(Random, UnitDrawsAreRoughlyUniform) {
    SeedGuard guard;
    rt::random_set_seed(1);
    int buckets[10] = {};
    const int n = 100000;
    // random(10) stays below 10, so the cast gives an index from 0 to 9.
    for (int k = 0; k < n; ++k) ++buckets[static_cast<int>(rt::random(10))];
    for (const int b : buckets) EXPECT_NEAR(b, n / 10, n / 100);  // 10% slack, ~10 sigma
}

}  // namespace

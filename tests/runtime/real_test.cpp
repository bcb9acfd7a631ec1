/*
 * Checks the runtime's number functions: comparisons with an adjustable epsilon, truth, rounding,
 * powers, trigonometry in degrees and directions on the screen. Results that must be exact are
 * compared with EXPECT_EQ, while approximated ones get a tight bound around a reference value. The
 * epsilon is global state, so the test that changes it restores it through EpsilonGuard.
 */
#include "runtime/real.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct EpsilonGuard {
    double saved = rt::math_get_epsilon();
    ~EpsilonGuard() { rt::math_set_epsilon(saved); }
};

TEST(Real, ComparisonsFollowTheEpsilonAsItChanges) {
    EpsilonGuard guard;
    // A gap of 1e-6 is a difference at this epsilon, while the rounding error of about 5.6e-17 in
    // 0.1 + 0.2 is not.
    rt::math_set_epsilon(1e-10);
    EXPECT_FALSE(rt::eq(1.0, 1.000001));
    EXPECT_TRUE(rt::lt(1.0, 1.000001));
    EXPECT_TRUE(rt::eq(0.1 + 0.2, 0.3));

    // Now the same gap of 1e-6 counts as equality, so lt turns false and le holds even with the
    // larger value on the left. 1.0 and 0.99998 are 2e-5 apart and stay distinct.
    rt::math_set_epsilon(0.00001);
    EXPECT_TRUE(rt::eq(1.0, 1.000001));
    EXPECT_FALSE(rt::lt(1.0, 1.000001));
    EXPECT_TRUE(rt::le(1.000001, 1.0));
    EXPECT_TRUE(rt::ge(1.0, 1.000001));
    EXPECT_TRUE(rt::eq(0.5, 0.5 + 0.0000099));
    EXPECT_TRUE(rt::gt(1.0, 0.99998));
    EXPECT_TRUE(rt::ne(1.0, 0.99998));
}

TEST(Real, TruthIsAboveOneHalfWithoutEpsilon) {
    EXPECT_FALSE(rt::truthy(0.5));
    EXPECT_TRUE(rt::truthy(0.5000001));
    // Unlike in C++, a negative number is false.
    EXPECT_FALSE(rt::truthy(-1));
}

TEST(Real, RoundingAndFriends) {
    struct Case { double in, round, floor, ceil, frac, sign; };
    // round sends halves to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. frac
    // keeps the sign of its input, so -1.5 gives -0.5.
    const Case cases[] = {
        {0.5, 0, 0, 1, 0.5, 1},     {1.5, 2, 1, 2, 0.5, 1},   {2.5, 2, 2, 3, 0.5, 1},
        {-0.5, -0, -1, -0, -0.5, -1}, {-1.5, -2, -2, -1, -0.5, -1}, {-2.5, -2, -3, -2, -0.5, -1},
        {2.4999, 2, 2, 3, 0.4999, 1}, {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rt::round(c.in), c.round);
        EXPECT_EQ(rt::floor(c.in), c.floor);
        EXPECT_EQ(rt::ceil(c.in), c.ceil);
        EXPECT_NEAR(rt::frac(c.in), c.frac, 1e-12);
        EXPECT_EQ(rt::sign(c.in), c.sign);
    }
    // The remainder takes the sign of the first operand: -7 is -2 * 3 - 1, and 7 is -2 * -3 + 1.
    EXPECT_EQ(rt::fmod(-7, 3), -1);
    EXPECT_EQ(rt::fmod(7, -3), 1);
    EXPECT_EQ(rt::clamp(5, 0, 3), 3);
    EXPECT_EQ(rt::clamp(-5, 0, 3), 0);
    EXPECT_EQ(rt::power(2, 10), 1024);
    EXPECT_EQ(rt::power(2, -2), 0.25);
}

TEST(Real, FractionalPowersMatchTheLibraryClosely) {
    // Computed by the runtime's own code (the same bits on every machine); within a few units
    // in the last place of the system's.
    const double cases[][2] = {{2, 0.5},     {2, 1.0 / 12}, {10, -2.5},    {0.001, 0.3},
                               {1e300, 1.01}, {7, 300.5},   {1.5, -700.2}, {123.456, 0.0001}};
    for (const auto& c : cases) {
        const double want = std::pow(c[0], c[1]);
        // The slack scales with the result, since these run from below 1e-120 to about 1e303 and
        // no absolute bound would suit both ends.
        EXPECT_NEAR(rt::power(c[0], c[1]), want, std::fabs(want) * 1e-13) << c[0] << "^" << c[1];
    }
    EXPECT_EQ(rt::power(4, 0.5), 2);
    // A negative base with a fractional exponent gives NaN, not the real cube root -2.
    EXPECT_TRUE(std::isnan(rt::power(-8, 1.0 / 3)));
    EXPECT_EQ(rt::power(-2, 1e20), HUGE_VAL);  // whole and even
    EXPECT_EQ(rt::power(0, 0.5), 0);
    EXPECT_EQ(rt::power(0, -0.5), HUGE_VAL);
    // Beyond the largest double, about 1.8e308, the result is infinity; with the exponent negated
    // it underflows to 0.
    EXPECT_EQ(rt::power(2, 2000.5), HUGE_VAL);
    EXPECT_EQ(rt::power(2, -2000.5), 0);
    EXPECT_EQ(rt::power(0.5, -HUGE_VAL), HUGE_VAL);
}

TEST(Real, RightAnglesAreExact) {
    for (int k = -8; k <= 8; ++k) {
        const double a = 90.0 * k;
        // The % operator keeps the sign of k, so 4 is added before the second one: k = -1 gives
        // -1, then 3, the entry for 270 degrees.
        const int q = ((k % 4) + 4) % 4;
        const double s[] = {0, 1, 0, -1}, c[] = {1, 0, -1, 0};
        EXPECT_EQ(rt::dsin(a), s[q]) << a;
        EXPECT_EQ(rt::dcos(a), c[q]) << a;
    }
    EXPECT_EQ(rt::lengthdir_x(5, 270), 0.0);
    // y grows downward, so 270 degrees, pointing down, gives +5 and 90 degrees gives -5.
    EXPECT_EQ(rt::lengthdir_y(5, 270), 5.0);
    EXPECT_EQ(rt::lengthdir_y(5, 90), -5.0);
}

TEST(Real, TrigonometryMatchesTheLibraryClosely) {
    for (double a = -720.0; a <= 720.0; a += 0.37) {
        // Reduce first, in long double, so the reference itself is accurate.
        const long double r = std::fmod(static_cast<long double>(a), 360.0L) * M_PIl / 180.0L;
        EXPECT_NEAR(rt::dsin(a), static_cast<double>(std::sin(r)), 1e-15) << a;
        EXPECT_NEAR(rt::dcos(a), static_cast<double>(std::cos(r)), 1e-15) << a;
    }
    for (double y = -3; y <= 3; y += 0.25) {
        for (double x = -3; x <= 3; x += 0.25) {
            // Steps of 0.25 are exact in binary, so the loops do hit 0 exactly and this skips the
            // origin, which has no direction.
            if (x == 0 && y == 0) continue;
            EXPECT_NEAR(rt::darctan2(y, x), std::atan2(y, x) * 180.0 / M_PI, 1e-13) << y << "," << x;
        }
    }
}

TEST(Real, DirectionsAndDistances) {
    // Counter-clockwise from the right with y growing downward.
    EXPECT_EQ(rt::point_direction(0, 0, 10, 0), 0);
    EXPECT_EQ(rt::point_direction(0, 0, 0, -10), 90);
    EXPECT_EQ(rt::point_direction(0, 0, -10, 0), 180);
    EXPECT_EQ(rt::point_direction(0, 0, 0, 10), 270);
    EXPECT_EQ(rt::point_direction(0, 0, 3, -3), 45);
    EXPECT_EQ(rt::point_direction(5, 5, 5, 5), 0);
    EXPECT_EQ(rt::point_distance(0, 0, 3, 4), 5);
    // The signed shortest turn from the second angle to the first: 350 to 10 is 20 through 0, not
    // -340.
    EXPECT_EQ(rt::angle_difference(10, 350), 20);
    EXPECT_EQ(rt::angle_difference(350, 10), -20);
}

}  // namespace

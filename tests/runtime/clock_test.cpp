/*
 * Checks the clock in virtual and real mode, and how date numbers, which count days, decode into
 * calendar fields. Virtual time moves under the tests' control, so it is compared exactly, while
 * real time is held to lower bounds or a tolerance. The mode outlives a test body, so each test
 * that touches the clock holds a ClockGuard and then picks its mode.
 */
#include "runtime/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

// Leaves the clock real and counting from now, whatever the test did.
struct ClockGuard {
    ~ClockGuard() {
        rt::clock_use_virtual(false);
        rt::clock_reset();
    }
};

constexpr double kStartDate = 46023;  // 2026-01-01 00:00:00, where the virtual date begins

TEST(Clock, VirtualClockMovesOnlyByStepsAndWaits) {
    ClockGuard guard;
    rt::clock_use_virtual(true);
    EXPECT_TRUE(rt::clock_is_virtual());
    EXPECT_EQ(rt::current_time(), 0);
    EXPECT_EQ(rt::date_current_datetime(), kStartDate);

    // The argument is a rate in steps per second, so one step at 50 adds 1000 / 50 = 20 ms and one
    // at 100 adds 10 ms.
    rt::clock_step(50);
    EXPECT_EQ(rt::current_time(), 20);
    rt::clock_step(100);
    EXPECT_EQ(rt::current_time(), 30);
    rt::wait_ms(250);  // at once, by exactly that much
    EXPECT_EQ(rt::current_time(), 280);
    // Zero, negative and NaN arguments must leave the time alone, both as a rate and as a wait.
    for (const double bad : {0.0, -50.0, std::nan("")}) {
        rt::clock_step(bad);
        rt::wait_ms(bad);
    }
    EXPECT_EQ(rt::current_time(), 280);
    EXPECT_EQ(rt::date_current_datetime(), kStartDate + 280 / 86400000.0);

    rt::clock_reset();
    EXPECT_EQ(rt::current_time(), 0);
}

TEST(Clock, VirtualDateFollowsTheVirtualTime) {
    ClockGuard guard;
    rt::clock_use_virtual(true);
    rt::clock_reset();
    rt::wait_ms(((24 + 13) * 3600 + 14 * 60 + 15) * 1000.0);  // one day and 13:14:15
    // Fifty steps of 20 ms make 1000 ms, which carries second 15 to 16.
    for (int k = 0; k < 50; ++k) rt::clock_step(50);          // and one second more
    const double now = rt::date_current_datetime();
    EXPECT_EQ(rt::date_get_year(now), 2026);
    EXPECT_EQ(rt::date_get_month(now), 1);
    EXPECT_EQ(rt::date_get_day(now), 2);
    EXPECT_EQ(rt::date_get_hour(now), 13);
    EXPECT_EQ(rt::date_get_minute(now), 14);
    EXPECT_EQ(rt::date_get_second(now), 16);
}

TEST(Clock, DateDecoding) {
    struct Case { double dt; int year, month, day, hour, minute, second; };
    // Day 0 is 1899-12-30. The day is the floor and the time is what remains above it: -1.25 is
    // day -2, December 28, plus 0.75 of a day, 18:00.
    const Case cases[] = {
        {0, 1899, 12, 30, 0, 0, 0},
        {2, 1900, 1, 1, 0, 0, 0},
        {60, 1900, 2, 28, 0, 0, 0},  // 1900 is no leap year
        {61, 1900, 3, 1, 0, 0, 0},
        {36526.5, 2000, 1, 1, 12, 0, 0},
        {45351.75, 2024, 2, 29, 18, 0, 0},
        {kStartDate + (23 * 3600 + 59 * 60 + 59) / 86400.0, 2026, 1, 1, 23, 59, 59},
        {-1.25, 1899, 12, 28, 18, 0, 0},  // days count down, the time of day still up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::date_get_year(c.dt), c.year) << c.dt;
        EXPECT_EQ(rt::date_get_month(c.dt), c.month) << c.dt;
        EXPECT_EQ(rt::date_get_day(c.dt), c.day) << c.dt;
        EXPECT_EQ(rt::date_get_hour(c.dt), c.hour) << c.dt;
        EXPECT_EQ(rt::date_get_minute(c.dt), c.minute) << c.dt;
        EXPECT_EQ(rt::date_get_second(c.dt), c.second) << c.dt;
    }
    // Values that are not finite or lie far beyond the calendar give year 0.
    for (const double bad : {std::nan(""), HUGE_VAL, 1e300}) EXPECT_EQ(rt::date_get_year(bad), 0);
}

TEST(Clock, RealClockIsLiveAndMonotonic) {
    ClockGuard guard;
    rt::clock_use_virtual(false);
    rt::clock_reset();
    const double t0 = rt::current_time();
    rt::clock_step(50);  // only the virtual clock steps
    rt::wait_ms(15);
    const double t1 = rt::current_time();
    EXPECT_GE(t1 - t0, 14);  // whole milliseconds
    EXPECT_GE(rt::current_time(), t1);

    const auto unix_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    // 25569 is 1970-01-01 counted in days from 1899-12-30, which moves Unix time onto the date
    // scale.
    const double expected = 25569 + static_cast<double>(unix_ms) / 86400000.0;
    EXPECT_NEAR(rt::date_current_datetime(), expected, 1.0 / 86400);  // within a second
}

}  // namespace

namespace {

TEST(Clock, RealWaitKeepsCallingThePump) {
    ClockGuard guard;
    rt::clock_use_virtual(false);
    rt::clock_reset();
    int pumps = 0;
    rt::clock_set_wait_pump([&pumps] { ++pumps; });
    const double t0 = rt::current_time();
    rt::wait_ms(60);
    // The pump refers to the local counter and ClockGuard does not remove it, so it has to go
    // before the test returns.
    rt::clock_set_wait_pump(nullptr);
    EXPECT_GE(rt::current_time() - t0, 59);
    EXPECT_GE(pumps, 1) << "the window answers while the game waits";
}

}  // namespace

// Frame pacing, one pacing step at a time on the virtual clock: the catch-up arithmetic, the
// freeze in the first step after an advance, and the thresholds.
#include <ostream>

#include "flow_fixture.h"
#include "lockstep/queries.h"

namespace flowtest {
namespace {

// The pacing counters, the frame counter and whether the game is awake.
struct After {
    double f_wait, deficit, frame;
    bool active;
    bool operator==(const After&) const = default;
};

std::ostream& operator<<(std::ostream& os, const After& a) {
    return os << "{f_wait " << a.f_wait << ", deficit " << a.deficit << ", frame " << a.frame
              << (a.active ? ", active}" : ", frozen}");
}

class FlowPacing : public FlowWorld {
  protected:
    void SetUp() override {
        FlowWorld::SetUp();
        start_offline();
        ASSERT_EQ(rt::room_speed, 100);  // step_ms 10
    }
    // One pacing step, `ms` milliseconds after the last one.
    static void pace(double ms) {
        rt::wait_ms(ms);
        dp_flow_update();
    }
    static After now() {
        return {g_dp_flow_f_wait, g_dp_flow_f_wait_deficit, g_dp_current_frame,
                g_dp_flow_gameIsActivated};
    }
};

TEST_F(FlowPacing, EvenStepsAdvanceEverySecondStep) {
    pace(10);
    EXPECT_EQ(now(), (After{2, 0, 0, false}));  // catch-up: one step's worth, then freeze
    pace(10);
    EXPECT_EQ(now(), (After{0, 0, 1, true}));
    pace(10);
    EXPECT_EQ(now(), (After{2, 0, 1, false}));
}

TEST_F(FlowPacing, SlowStepsCarryTheirLeftoverMilliseconds) {
    pace(13);
    EXPECT_EQ(now(), (After{2, 3, 0, false}));
    pace(13);
    EXPECT_EQ(now(), (After{0, 3, 1, true}));
    pace(13);  // t = 13 - 3
    EXPECT_EQ(now(), (After{2, 0, 1, false}));
}

TEST_F(FlowPacing, FastStepsAddNothingAndAFrameStillNeedsTwoSteps) {
    pace(1);
    EXPECT_EQ(now(), (After{1, 1, 0, false}));  // frozen although no step's worth has passed
    pace(1);
    EXPECT_EQ(now(), (After{0, 1, 1, true}));
}

TEST_F(FlowPacing, ClockBehindTheLastAdvanceLowersTheCount) {
    g_dp_flow_f_wait_time += 25;  // "now" lies 25 ms before the last advance
    pace(0);
    EXPECT_EQ(now(), (After{-2, 0, 0, false}));  // v = floor(-2.5) = -3
    pace(10);
    EXPECT_EQ(now(), (After{-1, 0, 0, false}));
    pace(10);
    EXPECT_EQ(now(), (After{0, 0, 0, false}));
    // Back at 1 the catch-up runs again: t = 30 - 25.
    pace(10);
    EXPECT_EQ(now(), (After{1, 5, 0, false}));
    pace(10);
    EXPECT_EQ(now().frame, 1);
}

TEST_F(FlowPacing, LargerThresholdAdvancesSoonerAfterLongSteps) {
    g_dp_frequency = 5;
    pace(20);
    EXPECT_EQ(now(), (After{3, 0, 0, false}));
    pace(20);
    EXPECT_EQ(now(), (After{4, 0, 0, false}));
    pace(20);
    EXPECT_EQ(now(), (After{0, 0, 1, true}));
}

TEST_F(FlowPacing, TimeScaleTwoAdvancesEveryStepAndNeverFreezes) {
    g_dp_time_scale = 2;
    for (int n = 1; n <= 5; ++n) {
        pace(10);
        EXPECT_EQ(now(), (After{0, 0, static_cast<double>(n), true}));
    }
}

TEST_F(FlowPacing, ResetRestartsTheCounters) {
    pace(13);
    rt::wait_ms(7);
    dp_flow_reset();
    EXPECT_EQ(g_dp_flow_f_wait, 0);
    EXPECT_EQ(g_dp_flow_f_wait_deficit, 0);
    EXPECT_EQ(g_dp_flow_f_wait_time, dp_getTimer());
}

TEST_F(FlowPacing, NeitherResetNorStartMovesTheLibraryClock) {
    // The link layer stamps and times out on this clock across the start and end of a match.
    pace(13);
    rt::wait_ms(7);
    const double offset = g_dp_timeOffset;
    const double clock = dp_getTimer();
    EXPECT_EQ(clock, rt::current_time() - offset);
    dp_flow_reset();
    dp_flow_start();
    dp_event_room_start();
    dp_flow_closeInner();
    EXPECT_EQ(g_dp_timeOffset, offset);
    EXPECT_EQ(dp_getTimer(), clock);
}

}  // namespace
}  // namespace flowtest

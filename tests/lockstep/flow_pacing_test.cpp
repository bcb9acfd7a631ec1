// Frame pacing, one pacing step at a time on the virtual clock: the catch-up arithmetic, the
// freeze in the first step after an advance, and the thresholds.
#include <ostream>
#include <utility>
#include <vector>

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

// Each case starts a fresh match, sets the pacing up and paces it step by step: the
// milliseconds since the last step, then the counters that step leaves.
TEST_F(FlowPacing, StepByStep) {
    struct Setting {
        double frequency;  // steps per frame, set after the start (which set the room speed)
        double time_scale;
        double clock_behind;  // "now" lies this many ms before the start's advance time
    };
    struct Case {
        const char* what;
        Setting setting;
        std::vector<std::pair<double, After>> paces;
    };
    const Case cases[] = {
        {"even steps advance every second step",
         {2, 1, 0},
         {{10, {2, 0, 0, false}},  // catch-up: one step's worth, then freeze
          {10, {0, 0, 1, true}},
          {10, {2, 0, 1, false}}}},
        {"slow steps carry their leftover milliseconds",
         {2, 1, 0},
         {{13, {2, 3, 0, false}}, {13, {0, 3, 1, true}}, {13, {2, 0, 1, false}}}},  // t = 13 - 3
        {"fast steps add nothing and a frame still needs two steps",
         {2, 1, 0},
         {{1, {1, 1, 0, false}},  // frozen although no step's worth has passed
          {1, {0, 1, 1, true}}}},
        {"a clock behind the last advance lowers the count",
         {2, 1, 25},
         {{0, {-2, 0, 0, false}},  // v = floor(-2.5) = -3
          {10, {-1, 0, 0, false}},
          {10, {0, 0, 0, false}},
          {10, {1, 5, 0, false}},  // back at 1 the catch-up runs again: t = 30 - 25
          {10, {0, 5, 1, true}}}},
        {"a larger threshold advances sooner after long steps",
         {5, 1, 0},
         {{20, {3, 0, 0, false}}, {20, {4, 0, 0, false}}, {20, {0, 0, 1, true}}}},
        {"time scale two advances every step and never freezes",
         {2, 2, 0},
         {{10, {0, 0, 1, true}},
          {10, {0, 0, 2, true}},
          {10, {0, 0, 3, true}},
          {10, {0, 0, 4, true}},
          {10, {0, 0, 5, true}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_dp_frequency = 2;  // the game's, which the start's room speed follows
        g_dp_time_scale = 1;
        start_offline();
        ASSERT_EQ(rt::room_speed, 100);
        g_dp_frequency = c.setting.frequency;
        g_dp_time_scale = c.setting.time_scale;
        g_dp_flow_f_wait_time += c.setting.clock_behind;
        for (size_t k = 0; k < c.paces.size(); ++k) {
            pace(c.paces[k].first);
            EXPECT_EQ(now(), c.paces[k].second) << "step " << k + 1;
        }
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

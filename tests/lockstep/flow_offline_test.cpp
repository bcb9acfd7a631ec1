// Single play end to end: hosting without a socket, the start, and the room steps that follow,
// with the game world frozen between lock-step frames.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "lockstep/control_queries.h"

namespace flowtest {
namespace {

using FlowOffline = FlowWorld;

TEST_F(FlowOffline, StartCallbackRunsOnceAtFrameZeroAndTwoStepsMakeAFrame) {
    int starts = 0;
    double frame_at_start = -1, time_at_start = -1;
    bool active_at_start = false;
    handlers().start = [&] {
        ++starts;
        frame_at_start = g_dp_current_frame;
        time_at_start = g_dp_current_time;
        active_at_start = g_dp_flow_is_active;
        rt::room_speed = g_dp_framerate * g_dp_frequency;
    };
    steps(7);  // the lobby counts room steps
    EXPECT_EQ(g_dp_current_frame, 7);
    start_offline();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(frame_at_start, 0);
    EXPECT_EQ(time_at_start, 0);
    EXPECT_TRUE(active_at_start);
    EXPECT_TRUE(saw("Starting in local mode. "));
    EXPECT_TRUE(saw("Flow start! "));

    for (int n = 1; n <= 25; ++n) {
        steps(2);
        ASSERT_EQ(g_dp_current_frame, n);
        ASSERT_EQ(g_dp_current_time, n * 20);  // 50 frames per second
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(rt::room(), rm_first);  // the start callback is set: no room change
}

TEST_F(FlowOffline, GameStepsAndDrawsOnlyInAdvanceSteps) {
    start_offline();
    const std::vector<Mover*> ms = all_movers();
    ASSERT_EQ(ms.size(), 2u);
    for (int n = 1; n <= 10; ++n) {
        // The step after an advance: frozen, nothing runs or draws.
        step();
        EXPECT_FALSE(g_dp_flow_gameIsActivated);
        EXPECT_FALSE(rt::draw_is_enabled());
        EXPECT_TRUE(movers().empty());  // deactivated: invisible to queries
        for (Mover* m : ms) {
            EXPECT_EQ(m->steps, n - 1);
            EXPECT_EQ(m->draws, n - 1);
        }
        // The advance step: the game takes part from the un-freeze on.
        step();
        EXPECT_TRUE(g_dp_flow_gameIsActivated);
        EXPECT_TRUE(rt::draw_is_enabled());
        for (Mover* m : ms) {
            EXPECT_EQ(m->steps, n);
            EXPECT_EQ(m->draws, n);
        }
    }
    // Alarms count lock-step frames, not room steps: set to 3 at creation, the alarm fires in
    // the third frame after it.
    for (Mover* m : ms) EXPECT_EQ(m->alarms, 1);
}

TEST_F(FlowOffline, KeyPressIsSeenInExactlyOneFrame) {
    std::vector<double> pressed, held;
    handlers().frame = [&] {
        pressed.push_back(dp_button_pressed(0, 4));
        held.push_back(dp_button_check(0, 4));
    };
    start_offline();
    steps(4);
    rt::devices_key(key_x, true);
    steps(7);  // held across three advance steps
    rt::devices_key(key_x, false);
    steps(4);
    ASSERT_EQ(pressed.size(), 7u);
    // Local play has no input delay: the frame plays its own poll.
    EXPECT_EQ(pressed, (std::vector<double>{0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(held, (std::vector<double>{0, 0, 1, 1, 1, 0, 0}));
}

TEST_F(FlowOffline, OneDrawPerFrameSoTwoRunsWithOneSeedMatch) {
    auto run = [&] {
        std::vector<double> seeds;
        handlers().frame = [&] { seeds.push_back(g_dp_flow_currentSeed); };
        start_offline();
        rt::random_set_seed(20240611);
        const std::uint64_t before = rt::random_draw_count();
        steps(40);
        EXPECT_EQ(rt::random_draw_count() - before, 20u);
        dp_reset();
        return seeds;
    };
    const std::vector<double> a = run();
    const std::vector<double> b = run();
    ASSERT_EQ(a.size(), 20u);
    EXPECT_EQ(a, b);
    for (double s : a) {
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 2147483646);
        EXPECT_EQ(s, std::floor(s));
    }
    // The value rides in the state the local player polled, and is played at once offline.
    EXPECT_NE(a[0], a[1]);
}

// The order of the frame's callbacks, and where the hash callback found its buffer.
std::vector<std::string> g_calls;
std::vector<int> g_hash_buffers;

TEST_F(FlowOffline, AStateHashReplacesTheDrawAndTheInputCallbackPrecedesTheFrame) {
    g_calls.clear();
    g_hash_buffers.clear();
    handlers().frame = [] { g_calls.push_back("frame"); };
    start_offline();
    g_dp_flow_on_input = [] { g_calls.push_back("input"); };
    g_dp_flow_on_state_hash = [](int buffer) {
        g_calls.push_back("hash");
        g_hash_buffers.push_back(buffer);
        EXPECT_EQ(rt::buffer_tell(buffer), 0);  // rewound for every frame
        for (char c : std::string("abc")) rt::buffer_write(buffer, rt::buffer_u8, c);
    };
    ASSERT_FALSE(g_dp_flow_hashBuffer.has_value());
    const std::uint64_t before = rt::random_draw_count();
    steps(6);
    EXPECT_EQ(rt::random_draw_count(), before) << "the library drew although the game hashes";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"hash", "input", "frame", "hash", "input",
                                                 "frame", "hash", "input", "frame"}));
    // One buffer, made in the first frame and kept.
    ASSERT_EQ(g_hash_buffers.size(), 3u);
    EXPECT_EQ(g_hash_buffers[1], g_hash_buffers[0]);
    EXPECT_EQ(g_hash_buffers[2], g_hash_buffers[0]);
    EXPECT_EQ(g_dp_flow_hashBuffer, g_hash_buffers[0]);
    // The check value is the checksum of the bytes written, and the frame plays it at once.
    EXPECT_EQ(g_dp_flow_currentSeed, -347100478);
    EXPECT_EQ(g_dp_player_list[0]->currentState->seed, -347100478);
}

TEST_F(FlowOffline, WithoutStartCallbackTheNextRoomFollows) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_flow_on_start = nullptr;  // dp_host keeps the game's configuration; unset it here
    ASSERT_TRUE(dp_start());
    EXPECT_EQ(rt::room(), rm_first);
    step();  // the change happens at the end of the step
    EXPECT_EQ(rt::room(), rm_next);
    EXPECT_TRUE(g_dp_flow_is_active);
}

TEST_F(FlowOffline, GameEndUnfreezesAndStopsTheFlow) {
    start_offline();
    step();
    ASSERT_FALSE(g_dp_flow_gameIsActivated);
    dp_event_game_end();
    EXPECT_FALSE(g_dp_flow_is_active);
    EXPECT_TRUE(g_dp_flow_gameIsActivated);
    EXPECT_EQ(movers().size(), 2u);
    EXPECT_TRUE(rt::draw_is_enabled());
}

}  // namespace
}  // namespace flowtest

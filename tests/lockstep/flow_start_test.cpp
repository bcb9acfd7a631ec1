// Taking the host's role, the walk over occupied slots, and the start and end of the flow on
// this machine.
#include <vector>

#include "flow_fixture.h"

namespace flowtest {
namespace {

using FlowStart = FlowWorld;

TEST_F(FlowStart, HostingPutsThePlayerInSlotZeroOfAnOpenLobby) {
    g_dp_player_local_alias = "Ada";
    int lobby_starts = 0;
    // The start hook is a lambda without captures, which can reach a static but not the local
    // lobby_starts. The pointer is set again on each run, so no count carries over.
    static int* counter = nullptr;
    counter = &lobby_starts;
    g_dp_lobby_on_start = [] { ++*counter; };
    ASSERT_TRUE(dp_host(-1));
    ASSERT_EQ(g_dp_player_list.size(), 4u);  // the game's slot count
    ASSERT_NE(g_dp_player_list[0], nullptr);
    EXPECT_EQ(g_dp_player_list[0]->uid, 1);
    EXPECT_EQ(g_dp_player_list[0]->alias, "Ada");
    // The list already has its full four entries, and the slots nobody has taken hold null. Code
    // that indexes the list must therefore test the entry as well as the size.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(g_dp_player_list[i], nullptr);
    EXPECT_EQ(g_dp_local_uid, 1);
    EXPECT_EQ(g_dp_uid_next, 2);
    EXPECT_EQ(g_dp_flow_delay, 3);
    EXPECT_TRUE(g_dp_net_is_server);
    EXPECT_TRUE(g_dp_lobby_isActive);
    EXPECT_EQ(lobby_starts, 1);
}

TEST_F(FlowStart, WalkVisitsOccupiedSlotsInOrder) {
    // One record fills each occupied slot, so the walk can only be judged by its positions. For
    // {p, null, null, p} it reports 0 and then 3, passing over 1 and 2 without returning.
    const dp_player_ref p = dp_player_create();
    const struct {
        std::vector<dp_player_ref> list;
        std::vector<double> visited;
    } cases[] = {
        {{p, nullptr, nullptr, p}, {0, 3}},
        {{}, {}},
        {{nullptr, nullptr}, {}},
        {{nullptr, p}, {1}},
    };
    for (const auto& c : cases) {
        std::vector<dp_player_ref> list = c.list;
        const auto it = dp__Player_ActivePlayerIterator_create(list);
        EXPECT_EQ(it->position, -1);
        EXPECT_EQ(it->current, nullptr);
        EXPECT_EQ(it->length, static_cast<double>(list.size()));
        list.push_back(p);  // appended after the walk began: not visited
        std::vector<double> visited;
        while (dp__Player_ActivePlayerIterator_next(*it)) {
            EXPECT_EQ(it->current, p);
            visited.push_back(it->position);
        }
        EXPECT_EQ(visited, c.visited);
        // The end of the walk is stable: current is null again, and a further call returns false
        // instead of starting over.
        EXPECT_EQ(it->current, nullptr);
        EXPECT_FALSE(dp__Player_ActivePlayerIterator_next(*it));
    }
}

TEST_F(FlowStart, StartGivesEveryOccupiedSlotACleanQueue) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_player_list.push_back(nullptr);  // slots 0..4: 0, 1, 3 local or remote, 2 and 4 empty
    g_dp_player_list[1] = dp_player_create();
    g_dp_player_list[1]->uid = 2;
    g_dp_player_list[3] = dp_player_create();
    // Slot 3 gets the host's own uid, 1, which makes it a second local player. Slot 1 has uid 2
    // and stands for another machine, hence the viewed pattern true, false, false, true, false.
    g_dp_player_list[3]->uid = 1;
    // Leftovers of an earlier match.
    const dp_player_ref p0 = g_dp_player_list[0];
    // Counted before the leftover buffer is created, so equality after the start proves that the
    // queued buffer was freed and not merely dropped from the queue.
    const int base = rt::buffer_live_count();
    p0->bufferQueue.push_back(rt::buffer_create(8));
    p0->textQueue.push_back("hello");
    p0->stateQueue.push_back(dp_state_create());
    p0->polled->seed = 77;
    g_dp_flow_delay = 3;

    dp_flow_start();
    EXPECT_EQ(rt::buffer_live_count(), base);
    EXPECT_TRUE(p0->textQueue.empty());
    EXPECT_EQ(p0->polled->seed, -1);
    const std::vector<bool> viewed = {true, false, false, true, false};
    for (size_t i = 0; i < 5; ++i) {
        const dp_player_ref& p = g_dp_player_list[i];
        if (i == 2 || i == 4) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        // The delay of 3 is filled with three blank states whose seed is -1. The current state
        // comes on top of those three, and there is no previous one yet.
        ASSERT_EQ(p->stateQueue.size(), 3u);
        for (const dp_state_ref& s : p->stateQueue) EXPECT_EQ(s->seed, -1);
        ASSERT_NE(p->currentState, nullptr);
        EXPECT_EQ(p->previousState, nullptr);
        EXPECT_EQ(p->viewed, viewed[i]);
    }
    EXPECT_TRUE(g_dp_flow_is_active);
    EXPECT_EQ(g_dp_current_frame, 0);
}

TEST_F(FlowStart, SecondStartRebuildsTheQueues) {
    start_offline();
    steps(6);
    // The counter has to have moved first, otherwise the 0 after the restart would prove nothing.
    ASSERT_EQ(g_dp_current_frame, 3);
    g_dp_flow_delay = 2;
    dp_flow_start();
    EXPECT_EQ(g_dp_current_frame, 0);
    // The queue is rebuilt to the new delay of 2. Had the restart added to the old queue, the size
    // would be larger.
    EXPECT_EQ(g_dp_player_list[0]->stateQueue.size(), 2u);
    EXPECT_EQ(g_dp_flow_f_wait, 0);
}

TEST_F(FlowStart, EndWithoutCallbackReportsAndStillEnds) {
    start_offline();
    step();
    // One step leaves the game deactivated. Ending the flow in that condition must activate it
    // again, or its objects would stay frozen after the match.
    ASSERT_FALSE(g_dp_flow_gameIsActivated);
    lines.clear();
    EXPECT_TRUE(dp_flow_closeInner());
    EXPECT_TRUE(saw("Flow end! "));
    EXPECT_TRUE(saw("Flow.onEnd must be set."));
    EXPECT_FALSE(g_dp_flow_is_active);
    EXPECT_TRUE(g_dp_flow_gameIsActivated);
    EXPECT_EQ(movers().size(), 2u);
    // The players and the frame counter stay.
    EXPECT_NE(g_dp_player_list[0], nullptr);
    EXPECT_EQ(g_dp_current_frame, 0);
}

TEST_F(FlowStart, NoStartTraceWithStateDebugOff) {
    // Switched off before the start, because the trace line is written while the flow starts.
    g_dp_debug_state = false;
    start_offline();
    EXPECT_FALSE(saw("Flow start! "));
}

}  // namespace
}  // namespace flowtest

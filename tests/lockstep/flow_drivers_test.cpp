// The event drivers: what one room step does in and out of a match, the room start, the
// networking event's hand-over, and the create and game-end events.
#include <string>
#include <tuple>
#include <vector>

#include "flow_fixture.h"

namespace flowtest {
namespace {

// What the link layer was handed and when its services ran.
struct NetCalls {
    int updates = 0;
    std::vector<double> lobby_frames;  // the frame counter each lobby service saw
    std::vector<std::tuple<int, std::string, double, int, int, int>> handled;
};
NetCalls& calls() {
    static NetCalls c;
    return c;
}

class FlowDrivers : public FlowWorld {
  protected:
    void SetUp() override {
        FlowWorld::SetUp();
        calls() = NetCalls{};
        g_dp_net_hooks.dp_net_update = [] { ++calls().updates; };
        g_dp_net_hooks.dp_lobby_update = [] { calls().lobby_frames.push_back(g_dp_current_frame); };
        g_dp_net_hooks.dp_net_handle = [](int kind, const std::string& ip, double port, int socket,
                                          int buffer, int size) {
            calls().handled.emplace_back(kind, ip, port, socket, buffer, size);
        };
    }
};

TEST_F(FlowDrivers, LobbyStepCountsRoomStepsAsFrames) {
    g_dp_current_frame = 49;
    step();
    EXPECT_EQ(g_dp_current_frame, 50);
    EXPECT_EQ(g_dp_current_time, 1000);
    EXPECT_EQ(calls().updates, 1);
    EXPECT_EQ(calls().lobby_frames, (std::vector<double>{49}));  // before this step's count

    g_dp_framerate = 30;
    g_dp_current_frame = 2;
    step();
    EXPECT_EQ(g_dp_current_time, 100);  // floor(33.333... x 3)
}

TEST_F(FlowDrivers, MatchStepOnlyServicesTheLinksAndPaces) {
    start_offline();
    step();  // the catch-up step: no advance
    EXPECT_EQ(g_dp_current_frame, 0);
    EXPECT_EQ(g_dp_flow_f_wait, 2);
    step();
    EXPECT_EQ(g_dp_current_frame, 1);
    EXPECT_EQ(calls().updates, 2);
    EXPECT_TRUE(calls().lobby_frames.empty());
    // After the match the lobby counts on from the last frame.
    dp_flow_closeInner();
    step();
    EXPECT_EQ(g_dp_current_frame, 2);
    EXPECT_EQ(calls().lobby_frames, (std::vector<double>{1}));
}

TEST_F(FlowDrivers, RoomStartSetsTheSpeedAndRestartsPacingInAMatch) {
    g_dp_flow_f_wait = 7;
    dp_event_room_start();
    EXPECT_EQ(rt::room_speed, 50);
    EXPECT_EQ(g_dp_flow_f_wait, 7);  // no match: counters left alone

    start_offline();
    step();
    ASSERT_EQ(g_dp_flow_f_wait, 2);
    rt::room_speed = 30;
    rt::wait_ms(40);
    dp_event_room_start();
    EXPECT_EQ(rt::room_speed, 100);
    EXPECT_EQ(g_dp_flow_f_wait, 0);
    EXPECT_EQ(g_dp_flow_f_wait_deficit, 0);
    EXPECT_EQ(g_dp_flow_f_wait_time, rt::current_time());
}

TEST_F(FlowDrivers, NetworkEventsAreHandedOnByKind) {
    struct Case {
        int type;
        bool succeeded;
        std::tuple<int, std::string, double, int, int, int> expect;
    };
    // id 5 is the socket an event belongs to, socket 9 the one the event names.
    const Case cases[] = {
        {3, false, {1, "127.0.0.1", 6510, 5, 7, 12}},  // data: the socket is "id"
        {1, false, {2, "127.0.0.1", 6510, 9, -1, 0}}, {4, false, {3, "127.0.0.1", 6510, 9, -1, 0}},
        {4, true, {3, "127.0.0.1", 6510, 9, -1, 1}},  {2, false, {4, "127.0.0.1", 6510, 9, -1, 0}},
    };
    for (const Case& c : cases) {
        calls().handled.clear();
        rt::NetworkEvent e;
        e.type = c.type;
        e.id = 5;
        e.socket = 9;
        e.buffer = 7;
        e.size = 12;
        e.ip = "127.0.0.1";
        e.port = 6510;
        e.succeeded = c.succeeded;
        dp_event_network(e);
        ASSERT_EQ(calls().handled.size(), 1u) << c.type;
        EXPECT_EQ(calls().handled[0], c.expect) << c.type;
    }
    calls().handled.clear();
    rt::NetworkEvent other;
    other.type = 7;
    dp_event_network(other);
    EXPECT_TRUE(calls().handled.empty());
}

TEST_F(FlowDrivers, CreateResetsAndTakesTheScreenFromTheRoom) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_screen_width = 1;
    g_dp_screen_height = 1;
    dp_event_create();
    EXPECT_EQ(g_dp_screen_width, rt::room_width());
    EXPECT_EQ(g_dp_screen_height, rt::room_height());
    EXPECT_TRUE(g_dp_player_list.empty());
    EXPECT_EQ(g_dp_local_uid, 0);
    EXPECT_FALSE(g_dp_net_is_server);
}

TEST_F(FlowDrivers, DebugSwitchDefaults) {
    g_dp_debug_packets = g_dp_debug_frames = true;
    g_dp_debug_warnings = g_dp_debug_state = g_dp_debug_rel = false;
    dp_debug_init();
    EXPECT_EQ((std::vector<double>{g_dp_debug_packets, g_dp_debug_warnings, g_dp_debug_state,
                                   g_dp_debug_rel, g_dp_debug_frames}),
              (std::vector<double>{0, 1, 1, 1, 0}));
}

}  // namespace
}  // namespace flowtest

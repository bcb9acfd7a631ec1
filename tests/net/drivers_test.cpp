// The event drivers: what one room step does in and out of a match, the room start, the
// networking event's hand-over, and the create and game-end events.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "input/globals.h"
#include "lockstep/flow_fixture.h"
#include "net/drivers.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "runtime/buffer.h"

namespace flowtest {
namespace {

class FlowDrivers : public FlowWorld {
  protected:
    // A link without a socket, waiting for admission, that holds a frame it could not send:
    // each service of the links tries the frame again and says so, so those lines count the
    // services (over datagrams nothing else touches the admission queue).
    void watch_link_service() {
        idle = dp_link_create(std::nullopt, "127.0.0.1", 7009);
        g_dp_net_queue_list.push_back(idle);
        const int b = rt::buffer_create(1, rt::buffer_grow, 1);
        rt::buffer_write(b, rt::buffer_u8, 7);
        dp_link_send(idle, b);
        rt::buffer_delete(b);
    }
    long link_services() const {
        const std::string line = "Sending to nowhere (" + dp_link_print(*idle) + ") ";
        return std::count(lines.begin(), lines.end(), line) - 1;  // less the first send
    }
    // A machine of uid 2 in slot 1, with a current link that measured `att` ms.
    static dp_link_ref remote_machine(double att) {
        const dp_player_ref p = dp_player_create();
        p->uid = 2;
        g_dp_player_list[1] = p;
        const dp_link_ref l = dp_link_create(std::nullopt, "127.0.0.1", 7002);
        l->uid = 2;
        l->att = att;
        g_dp_net_current_list.push_back(l);
        return l;
    }

    dp_link_ref idle;
};

TEST_F(FlowDrivers, LobbyStepCountsRoomStepsAsFrames) {
    // The host's lobby sets the input delay from the trip times once a second, in the step
    // whose count is a whole second's frames: 200 ms away makes 5 frames at 50 per second.
    ASSERT_TRUE(dp_host(-1));
    remote_machine(200);
    watch_link_service();
    g_dp_current_frame = 49;
    step();
    EXPECT_EQ(g_dp_current_frame, 50);
    EXPECT_EQ(g_dp_current_time, 1000);
    EXPECT_EQ(link_services(), 1);
    EXPECT_EQ(g_dp_flow_delay, 3) << "the lobby saw 49, the count before this step's";
    step();
    EXPECT_EQ(g_dp_flow_delay, 5) << "the lobby saw 50";
    EXPECT_EQ(link_services(), 2);

    g_dp_framerate = 30;
    g_dp_current_frame = 2;
    step();
    EXPECT_EQ(g_dp_current_time, 100);  // floor(33.333... x 3)
}

TEST_F(FlowDrivers, MatchStepOnlyServicesTheLinksAndPaces) {
    start_offline();
    watch_link_service();
    step();  // the catch-up step: no advance
    EXPECT_EQ(g_dp_current_frame, 0);
    EXPECT_EQ(g_dp_flow_f_wait, 2);
    step();
    EXPECT_EQ(g_dp_current_frame, 1);
    EXPECT_EQ(link_services(), 2);
    // After the match the lobby counts on from the last frame, and its service runs again.
    dp_flow_closeInner();
    remote_machine(200);
    g_dp_current_frame = 50;
    step();
    EXPECT_EQ(g_dp_current_frame, 51);
    EXPECT_EQ(g_dp_flow_delay, 5);
    EXPECT_EQ(link_services(), 3);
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
    // Over streams a link is its socket. Id 5 is the socket a datagram came in on, socket 9 the
    // one an event names; the link layer's trace says what it was handed.
    g_dp_use_tcp = true;
    g_dp_debug_packets = 1;
    const dp_link_ref reader = dp_link_create(5, "127.0.0.1", 6510);
    reader->uid = 2;
    const dp_link_ref joiner = dp_link_create(9, "127.0.0.1", 6510);
    joiner->uid = 3;
    joiner->connecting = true;
    g_dp_net_current_list = {reader, joiner};
    const int data = rt::buffer_create(3, rt::buffer_grow, 1);
    for (int v : {1, 2, 3}) rt::buffer_write(data, rt::buffer_u8, v);
    rt::buffer_seek(data, rt::buffer_seek_start, 0);

    struct Case {
        int type;
        bool succeeded;
        const char* line;
    };
    const Case cases[] = {
        {3, false, "[u2 @127.0.0.1:6510] : [3]01 02 03  "},  // data: the socket is "id"
        {1, false, "[u-5 @127.0.0.1:6510] is connecting... "},
        {4, false, "Failed to connect to 127.0.0.1:6510. "},
        {4, true, "Connected to [u3 @127.0.0.1:6510] "},
        {2, false, "127.0.0.1:6510 disconnected. "},
    };
    for (const Case& c : cases) {
        lines.clear();
        rt::NetworkEvent e;
        e.type = c.type;
        e.id = 5;
        e.socket = 9;
        e.buffer = data;
        e.size = 3;
        e.ip = "127.0.0.1";
        e.port = 6510;
        e.succeeded = c.succeeded;
        dp_event_network(e);
        EXPECT_TRUE(saw(c.line)) << c.type << " " << c.succeeded;
    }
    ASSERT_EQ(g_dp_net_queue_list.size(), 1u);
    EXPECT_EQ(g_dp_net_queue_list[0]->socket, 9);
    EXPECT_FALSE(joiner->connecting);
    rt::buffer_delete(data);

    lines.clear();
    rt::NetworkEvent other;
    other.type = 7;
    other.ip = "127.0.0.1";
    other.port = 6510;
    dp_event_network(other);
    EXPECT_TRUE(lines.empty()) << lines.front();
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

}  // namespace
}  // namespace flowtest

#include "net/drivers.h"

#include "input/devices.h"
#include "input/globals.h"
#include "lockstep/control_queries.h"
#include "lockstep/flow.h"
#include "lockstep/flow_globals.h"
#include "lockstep/globals.h"
#include "net/host_gone.h"
#include "net/lobby_online.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/real.h"
#include "runtime/room.h"

void dp_event_create(const rt::Instance* self) {
    dp_reset();
    if (self) g_dp_flow_host = self->id();
    g_dp_screen_width = rt::room_width();
    g_dp_screen_height = rt::room_height();
}

void dp_event_begin_step() {
    dp_net_update();
    dp_input_update();
    if (g_dp_flow_is_active) {
        dp_flow_update();
        dp_net_host_gone_update();
        return;
    }
    dp_net_host_gone_update();
    // Outside a match the frame counter counts room steps, which at room_speed = frame rate
    // last as long as frames; the lobby sees the count before this step's.
    dp_lobby_update();
    dp_input_next();
    dp_flow_count_frame();
}

void dp_event_room_start() {
    if (g_dp_flow_is_active) dp_flow_reset();
    rt::room_speed = g_dp_flow_is_active ? g_dp_framerate * g_dp_frequency : g_dp_framerate;
}

void dp_event_network(const rt::NetworkEvent& async_load) {
    const double type = async_load.type;
    int kind = -1;
    int socket = -1;
    int buffer = -1;
    int size = 0;
    if (rt::eq(type, 3)) {  // data: the socket it came in on is "id"
        kind = 1;
        socket = async_load.id;
        buffer = async_load.buffer;
        size = async_load.size;
    } else if (rt::eq(type, 1)) {  // incoming connection
        kind = 2;
        socket = async_load.socket;
    } else if (rt::eq(type, 4)) {  // result of a non-blocking connect
        kind = 3;
        socket = async_load.socket;
        size = async_load.succeeded ? 1 : 0;
    } else if (rt::eq(type, 2)) {  // disconnection
        kind = 4;
        socket = async_load.socket;
    }
    // The received buffer lives only during this event, so the link layer reads it inside.
    if (kind >= 0) dp_net_handle(kind, async_load.ip, async_load.port, socket, buffer, size);
}

void dp_event_game_end() {
    dp_reset();
}

void dp_event_storefront() {}

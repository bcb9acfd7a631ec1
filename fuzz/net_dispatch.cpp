// Random messages from a machine this one has admitted, through the dispatch of every role:
// the server's lobby, a client's lobby and a running match. A peer that sends anything must
// never crash this machine, make it read beyond a message or allocate what a message only
// claims.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "net/dispatch.h"
#include "net/match.h"
#include "net/net.h"
#include "peer_messages.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"

namespace {

dp_link_ref add_link(double uid) {
    const dp_link_ref l = dp_link_create(0, "127.0.0.1", 7000 + uid);
    l->uid = uid;
    g_dp_net_current_list.push_back(l);
    return l;
}

// Byte 0 picks the role; then messages, each a length byte and that many bytes.
void set_up(std::uint8_t role) {
    dp_reset();
    if (role % 3 == 1) {  // a client of machine 1, with a peer 3
        g_dp_net_is_online = true;
        g_dp_local_uid = 2;
        g_dp_lobby_isActive = true;
        g_dp_player_list.assign(4, nullptr);
        g_dp_net_server_link = add_link(1);
        add_link(3);
        return;
    }
    dp_host(-1);
    g_dp_net_is_online = true;
    add_link(2);
    const dp_player_ref p = dp_player_create();
    p->uid = 2;
    g_dp_player_list[1] = p;
    if (role % 3 == 2) dp_flow_start();  // a running match
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = fuzzpeer::start_online();
    (void)ready;
    if (size < 1) return 0;
    set_up(data[0]);
    const int buffer = rt::buffer_create(256);
    for (std::size_t i = 1; i < size;) {
        const std::size_t n = data[i++];
        const std::size_t take = n < size - i ? n : size - i;
        if (g_dp_net_current_list.empty()) break;
        // From the first link (the server on a client), or the second by the length's low bit.
        const dp_link_ref from =
            g_dp_net_current_list[(n & 1) && g_dp_net_current_list.size() > 1 ? 1 : 0];
        rt::buffer_seek(buffer, rt::buffer_seek_start, 0);
        if (take > 0) rt::buffer_write_bytes(buffer, data + i, static_cast<int>(take));
        rt::buffer_seek(buffer, rt::buffer_seek_start, 0);
        dp_net_current_handle(from, buffer, static_cast<int>(take));
        i += take;
    }
    rt::buffer_delete(buffer);
    dp_reset();
    return 0;
}

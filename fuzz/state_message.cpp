// The state message a peer sends every frame (the slot, then the state): taken for a slot of the
// sender's machine when whole, refused otherwise, never read past its end.
#include <cstdlib>

#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "net/link.h"
#include "net/net.h"
#include "peer_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = fuzzpeer::start();
    (void)started;
    if (size < 2) return 0;
    g_dp_flow_detect_desyncs = data[0] & 1;
    // Slots 0 and 2 belong to the sender, slot 1 to another machine, slot 3 is empty.
    g_dp_player_list.assign(4, nullptr);
    for (int slot : {0, 1, 2}) {
        g_dp_player_list[static_cast<std::size_t>(slot)] = dp_player_create();
        g_dp_player_list[static_cast<std::size_t>(slot)]->uid = slot == 1 ? 7 : 5;
    }
    dp_link sender;
    sender.uid = 5;
    const int in = fuzzpeer::buffer_of(data + 1, size - 1);
    if (dp_net_packet__state_read(sender, in)) {
        const int slot = data[1];
        if (slot != 0 && slot != 2) std::abort();
        if (g_dp_player_list[static_cast<std::size_t>(slot)]->stateQueue.size() != 1) std::abort();
    }
    for (const dp_player_ref& p : g_dp_player_list) {
        if (p) dp_player_destroy(*p);
    }
    g_dp_player_list.clear();
    rt::buffer_delete(in);
    return 0;
}

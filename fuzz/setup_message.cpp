// A peer's setup message (its character and, online, its progress record), as it arrives among
// a frame's game buffers: read only when whole, with a character no player can choose replaced.
#include <cstdlib>

#include "game/characters.h"
#include "game/tables.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "game/setup_buffer.h"
#include "peer_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        fuzzpeer::start();
        game_tables_init();  // the characters a message may name
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    g_dp_net_is_online = data[0] & 1;
    g_dp_player_list.assign(2, nullptr);
    g_dp_player_list[0] = dp_player_create();
    g_dp_player_list[0]->currentState = dp_state_create();
    g_dp_player_list[0]->currentState->buffers.push_back(fuzzpeer::buffer_of(data + 1, size - 1));
    setup_buffer_apply(0, 0, 2);
    setup_buffer_apply(0, 1, 2);   // no such buffer
    setup_buffer_apply(1, 0, 2);   // an empty slot
    dp_player_destroy(*g_dp_player_list[0]);
    g_dp_player_list.clear();
    g_dp_net_is_online = false;
    return 0;
}

/*
 * Brings the library's globals to a known starting state, on first start and again after a game
 * restart. dp_init drives the sequence: it registers the restart hook, builds descriptors, adapter
 * and buffers, writes the defaults group by group, and finally runs the module start-up in
 * dp_init_func. The restart hook covers the gap before the next dp_init by dropping players and
 * buffer ids that no longer refer to anything.
 */
#include "lockstep/init.h"

#include "input/globals.h"
#include "input/module.h"
#include "lockstep/flow_globals.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/records.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/world.h"

namespace {

// A descriptor for every row of the type table, each held by its marker global.
void make_descriptors() {
    // Entry i receives the descriptor of row i in dp_type_table, so both lists must keep the same
    // order. The assertion below compares only their lengths; two swapped entries would still
    // compile and leave each marker with the other's descriptor.
    const dp_type_desc** markers[] = {
        &mt_array,
        &mt_dp_net_adapter,
        &mt_dp_net_platformadapter,
        &mt_dp_hub_link,
        &mt_dp_player,
        &mt_dp__Player_ActivePlayerIterator,
        &mt_dp_input_InLeaf,
        &mt_dp_input_node,
        &mt_dp_input_adapter,
        &mt_dp_scheme,
        &mt_dp_state,
        &mt_dp_link,
        &mt_dp_link_relpacket,
        &mt_type_class,
        &mt_type_enum,
    };
    static_assert(sizeof(markers) / sizeof(markers[0]) == dp_type_table.size());
    for (size_t i = 0; i < dp_type_table.size(); ++i) {
        const dp_type_desc& d = dp_type_table[i];
        *markers[i] = d.kind == dp_kind_enum ? type_enum_create(d.id, d.name)
                                             : type_class_create(d.id, d.name);
    }
}

// These values repeat the initialisers in globals.h, so a changed default has to be changed in
// both places. The pacing counters and g_dp_flow_host are left to dp_flow_globals_reset.
void flow_defaults() {
    g_dp_timeOffset = 0;
    g_dp_flow_is_active = false;
    g_dp_flow_delay = 3;
    g_dp_flow_detect_desyncs = false;
    g_dp_flow_drop_on_desync = true;
    g_dp_flow_currentSeed = 0;
    g_dp_flow_hashBuffer.reset();
    g_dp_flow_deactivationMode = 1;
    g_dp_flow_deactivationList.clear();
    g_dp_flow_pausePhysics = false;
    g_dp_flow_gameIsActivated = true;
    g_dp_flow_on_start = nullptr;
    g_dp_flow_on_frame = nullptr;
    g_dp_flow_on_input = nullptr;
    g_dp_flow_on_state_hash = nullptr;
    g_dp_flow_on_desync = nullptr;
    g_dp_flow_on_end = nullptr;
}

void hub_lobby_identity_defaults() {
    g_dp_hub_is_active = false;
    g_dp_hub_link = nullptr;
    g_dp_hub_localUID = 0;
    g_dp_hub_motd = "";
    g_dp_hub_players_total = 0;
    g_dp_hub_players_seeking = 0;
    g_dp_hub_gameName.reset();
    g_dp_hub_on_start = nullptr;
    g_dp_hub_refreshingEntries = false;

    g_dp_lobby_isActive = false;
    g_dp_lobby_isLocked = false;
    g_dp_lobby_allow_empty_slots = true;
    g_dp_lobby_on_start = nullptr;
    g_dp_lobby_on_arrival = nullptr;
    g_dp_lobby_on_departure = nullptr;
    g_dp_lobby_on_message = nullptr;
    g_dp_lobby_on_buffer = nullptr;
    g_dp_lobby_on_error = nullptr;
    g_dp_lobby_auto_input_delay = true;
    g_dp_lobby_autoInputDelayDisabled = false;
    g_dp_lobby_slot_count_min = 1;
    g_dp_lobby_slot_count_max = 2;
    g_dp_lobby_slot_count_default = 2;

    g_dp_game_name = "";
    g_dp_game_version = 0;
    g_dp_framerate = 30;
    // With 30 frames a second, 5 steps per frame corresponds to 150 room steps a second at time
    // scale 1. dp_flow_pace divides this by the scale, so a scale of 0.5 makes a frame wait for 10
    // steps.
    g_dp_frequency = 5;
    g_dp_current_frame = 0;
    g_dp_current_time = 0;
    g_dp_time_scale = 1;
    g_dp_random_next = nullptr;
    g_dp_random_set_seed = nullptr;
    g_dp_local_uid = 0;
}

void net_player_defaults() {
    g_dp_hub_url = dp_hub_default_url;
    g_dp_hub_port = 5394;
    g_dp_net_is_online = false;
    g_dp_net_is_server = false;
    g_dp_net_server_socket.reset();
    g_dp_net_server_port = -1;
    g_dp_net_server_link = nullptr;
    g_dp_net_password = "";
    g_dp_player_local_alias = "Player";
    g_dp_player_on_departure = nullptr;
}

// A game restart frees every buffer before the modules' hooks run, and the first room starts
// the library again: until then the core only lets go of what it held, deleting nothing.
void forget_on_restart() {
    // dp_init runs again after every restart, but the hook must be registered only once, hence the
    // static flag.
    static bool registered = false;
    if (registered) return;
    registered = true;
    rt::on_game_restart([] {
        // Clearing the list bypasses dp_player_destroy on purpose: that would call buffer_delete
        // on ids the restart has already freed.
        g_dp_player_list.clear();
        g_dp_out = -1;
        g_dp_printBufferBuffer = -1;
        g_dp_flow_is_active = false;
        g_dp_flow_hashBuffer.reset();
    });
}

}  // namespace

void dp_init() {
    forget_on_restart();
    make_descriptors();
    g_dp_adapter = dp_net_platformadapter_create();
    g_dp_use_tcp = false;
    // A restarted game has had every buffer freed by the runtime, so these are made anew.
    g_dp_out = rt::buffer_create(1024, rt::buffer_grow, 1);
    g_dp_printBufferBuffer = rt::buffer_create(1024, rt::buffer_grow, 1);
    flow_defaults();
    dp_flow_globals_reset();
    hub_lobby_identity_defaults();
    net_player_defaults();
    dp_input_defaults();
    g_dp_input_async0.reset();
    g_dp_input_async1.reset();
    g_dp_text_use_async = false;
    g_dp_text_on_async = nullptr;
    g_dp_link_ATT_MAX = 10;
    g_dp_net_server_start_offset = 0;
    // Comes last because dp_debug_init and dp_input_init build on globals that the lines above
    // have just set.
    dp_init_func();
}

void dp_debug_init() {
    g_dp_debug_packets = 0;
    g_dp_debug_warnings = 1;
    g_dp_debug_state = 1;
    g_dp_debug_rel = 1;
    g_dp_debug_frames = 0;
}

void dp_init_func() {
    dp_debug_init();
    dp_player_init();
    dp_input_init();
    // The pacing test reads this value back. With a threshold of 5 steps, a wait from about
    // 4.99998 counts as reached, so rounding in the division does not cost an extra step.
    rt::math_set_epsilon(0.00001);
}

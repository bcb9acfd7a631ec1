// The lock-step library's configuration and state: one library per program, so these are
// plain globals. dp_init gives every one its default, so a restarted game starts clean.
// Callbacks are function pointers: a callback counts as set when it is not null
// (dp_funcValid).
//
// The globals are inline variables, defined where they are declared. The control families,
// the device switches, the mouse latch and the screen size it scales to belong to the input
// module below (input/globals.h), and so does the warning switch (input/trace.h); the links and
// link lists belong to the link layer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/trace.h"
#include "lockstep/player.h"
#include "lockstep/records.h"

struct dp_link;
struct dp_hub_link;

// Callback shapes.
using dp_callback = void (*)();
using dp_callback_buffer = void (*)(int buffer);
using dp_callback_slot = void (*)(int slot);
using dp_callback_uid = void (*)(double uid);
using dp_callback_text = void (*)(const std::string& text, double slot, double uid);
using dp_callback_game_buffer = void (*)(int buffer, int size, double slot, double uid);
using dp_callback_error = void (*)(const std::string& key, const std::string& address,
                                   double port);
using dp_callback_chat = void (*)(int slot, const std::string& text);
using dp_callback_random = double (*)();
using dp_callback_seed = void (*)(double seed);

// A callback counts as set when it is not null.
template <class F>
bool dp_funcValid(F f) {
    return f != nullptr;
}

// Type descriptors, pointing into dp_type_table once the library has started.
inline const dp_type_desc* mt_array = nullptr;
inline const dp_type_desc* mt_dp_net_adapter = nullptr;
inline const dp_type_desc* mt_dp_net_platformadapter = nullptr;
inline const dp_type_desc* mt_dp_hub_link = nullptr;
inline const dp_type_desc* mt_dp_player = nullptr;
inline const dp_type_desc* mt_dp__Player_ActivePlayerIterator = nullptr;
inline const dp_type_desc* mt_dp_input_InLeaf = nullptr;
inline const dp_type_desc* mt_dp_input_node = nullptr;
inline const dp_type_desc* mt_dp_input_adapter = nullptr;
inline const dp_type_desc* mt_dp_scheme = nullptr;
inline const dp_type_desc* mt_dp_state = nullptr;
inline const dp_type_desc* mt_dp_link = nullptr;
inline const dp_type_desc* mt_dp_link_relpacket = nullptr;
inline const dp_type_desc* mt_type_class = nullptr;
inline const dp_type_desc* mt_type_enum = nullptr;

// --- Frame flow ---
// The clock value the library's relative time (dp_getTimer) counts from: 0 from start-up on.
// Only dp_sleep moves it, to hide its wait; a flow start or pacing reset leaves it alone, so
// the link layer's time stamps and time-outs mean the same before, during and after a match.
inline double g_dp_timeOffset = 0;
inline bool g_dp_flow_is_active = false;  // lock-step play runs
inline double g_dp_flow_delay = 3;        // input delay in lock-step frames
inline bool g_dp_flow_detect_desyncs = false;
inline bool g_dp_flow_drop_on_desync = true;
inline double g_dp_flow_currentSeed = 0;  // check value of the frame being advanced
inline std::optional<int> g_dp_flow_hashBuffer;
inline double g_dp_flow_deactivationMode = 1;
inline std::vector<double> g_dp_flow_deactivationList;  // instance ids (mode 2)
inline bool g_dp_flow_pausePhysics = false;
inline bool g_dp_flow_gameIsActivated = true;
inline dp_callback g_dp_flow_on_start = nullptr;
inline dp_callback g_dp_flow_on_frame = nullptr;
inline dp_callback g_dp_flow_on_input = nullptr;
inline dp_callback_buffer g_dp_flow_on_state_hash = nullptr;
inline dp_callback g_dp_flow_on_desync = nullptr;
inline dp_callback g_dp_flow_on_end = nullptr;

// --- Matchmaking hub client ---
inline bool g_dp_hub_is_active = false;
inline std::shared_ptr<dp_link> g_dp_hub_link;  // the link to the hub once it welcomed us
inline double g_dp_hub_localUID = 0;
inline std::string g_dp_hub_motd;
inline double g_dp_hub_players_total = 0;
inline double g_dp_hub_players_seeking = 0;
inline std::optional<std::string> g_dp_hub_gameName;
inline dp_callback g_dp_hub_on_start = nullptr;
inline bool g_dp_hub_refreshingEntries = false;
inline const char* const dp_hub_default_url = "127.0.0.1";  // the game never joins a hub
inline std::string g_dp_hub_url = dp_hub_default_url;
inline double g_dp_hub_port = 5394;

// --- Lobby ---
inline bool g_dp_lobby_isActive = false;
inline bool g_dp_lobby_isLocked = false;
inline bool g_dp_lobby_allow_empty_slots = true;
inline dp_callback g_dp_lobby_on_start = nullptr;
inline dp_callback_uid g_dp_lobby_on_arrival = nullptr;
inline dp_callback_uid g_dp_lobby_on_departure = nullptr;
inline dp_callback_text g_dp_lobby_on_message = nullptr;
inline dp_callback_game_buffer g_dp_lobby_on_buffer = nullptr;
// The session's error: its key, and the address of the machine it concerns (of a start the
// host gave up, the names of the players that did not answer it).
inline dp_callback_error g_dp_lobby_on_error = nullptr;
inline bool g_dp_lobby_auto_input_delay = true;
inline bool g_dp_lobby_autoInputDelayDisabled = false;
inline double g_dp_lobby_slot_count_min = 1;
inline double g_dp_lobby_slot_count_max = 2;
inline double g_dp_lobby_slot_count_default = 2;

// --- Game identity, timing and random ---
inline std::string g_dp_game_name;
inline double g_dp_game_version = 0;
inline double g_dp_framerate = 30;  // lock-step frames per second
inline double g_dp_frequency = 5;   // room steps per lock-step frame
inline double g_dp_current_frame = 0;
inline double g_dp_current_time = 0;  // floor(1000 / frame rate x frame)
inline double g_dp_time_scale = 1;
inline dp_callback_random g_dp_random_next = nullptr;
inline dp_callback_seed g_dp_random_set_seed = nullptr;
inline double g_dp_local_uid = 0;  // uid of this machine's players
inline double g_dp_uid_next = 1;   // next uid the host issues; set when it takes the role

// --- Peer networking ---
inline std::shared_ptr<dp_net_platformadapter> g_dp_adapter;
inline bool g_dp_use_tcp = false;
inline int g_dp_out = -1;  // shared output buffer every message writer rewinds and fills
inline bool g_dp_net_is_online = false;
inline bool g_dp_net_is_server = false;
inline std::optional<int> g_dp_net_server_socket;
inline double g_dp_net_server_port = -1;
inline std::shared_ptr<dp_link> g_dp_net_server_link;  // a client's link to its server
inline std::string g_dp_net_password;
inline double g_dp_link_ATT_MAX = 10;
inline double g_dp_net_server_start_offset = 0;

// --- Live input outside a match: the room step before, and the current one ---
// Made together by the first dp_input_update; undefined until then.
inline std::shared_ptr<dp_state> g_dp_input_async0;
inline std::shared_ptr<dp_state> g_dp_input_async1;

// --- Players ---
inline std::string g_dp_player_local_alias = "Player";
inline dp_callback_slot g_dp_player_on_departure = nullptr;
// The lobby slot table: position i is lobby slot i; an empty slot holds null.
inline std::vector<std::shared_ptr<dp_player>> g_dp_player_list;

// --- Chat text channel ---
inline bool g_dp_text_use_async = false;
inline dp_callback_chat g_dp_text_on_async = nullptr;

// --- Debug switches (on when above 0.5), defaults from dp_debug_init ---
// g_dp_debug_warnings sits with trace (input/trace.h): the input module warns through it too.
inline double g_dp_debug_packets = 0;
inline double g_dp_debug_state = 1;
inline double g_dp_debug_rel = 1;
inline double g_dp_debug_frames = 0;

// The library's second shared buffer, made at start-up after g_dp_out. dp_printBuffer builds
// its text as a string and needs no scratch buffer, so nothing writes this one.
inline int g_dp_printBufferBuffer = -1;

// The input module's globals. dp_input_defaults() gives each the value library start-up gives
// it, so a restart of the library starts from a clean state; dp_input_init() builds the
// key-name table and the input-word map.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/leaf.h"
#include "input/value.h"

struct dp_input_node;
struct dp_input_adapter;
struct dp_scheme;

// --- Key-name table ---
extern std::unordered_map<std::string, double> g_dp_input_key_codes;  // key name -> key code
extern std::unordered_map<double, std::string> g_dp_input_key_names;  // key code -> display name

// --- Input words ---
extern std::unordered_map<std::string, dp_input_leaf> g_dp_input_parse_inputMap;

// --- The parse cursor ---
extern std::string g_dp_input_parse_string;
extern int g_dp_input_parse_length;  // in characters
extern int g_dp_input_parse_offset;  // characters consumed so far
// "" while the parse in progress has found no error, then its first message; undefined until
// the first parse.
extern std::optional<std::string> g_dp_input_parse_error_text;

// --- Shared values ---
extern dp_input_leaf g_dp_input_node_zeroLeaf;  // the constant 0 of every empty or bad text
extern std::shared_ptr<dp_input_adapter> g_dp_input_adapter;
extern std::optional<std::string> g_dp_input_error;  // message of the last dp_input_exec parse

// --- Device switches (on when above 0.5) ---
extern double g_dp_keyboard_is_enabled;
extern double g_dp_gamepad_is_enabled;
extern double g_dp_mouse_is_enabled;

// --- Mouse latch ---
// Screen size the latch scales the pointer to; the host object's room sets it.
extern double g_dp_screen_width;
extern double g_dp_screen_height;
extern double g_dp_mouse_pos_x;
extern double g_dp_mouse_pos_y;
extern double g_dp_mouse_moved;
extern double g_dp_mouse_wheelDelta;      // latched: wheel-up steps minus wheel-down steps
extern double g_dp_mouse_wheelDeltaNext;  // running sum since the latest latch

// --- Taps: presses since the last poll ---
// A key, mouse button or pad button pressed since the last poll is read as down by the next,
// even when it was let go before. The runtime keeps a press for the one step it came in;
// during a match, whose polls come once a frame, the presses of the steps between them are
// gathered here.
struct dp_input_taps {
    std::bitset<256> keys;
    std::bitset<4> mouse;                 // by mouse button number
    std::array<std::bitset<16>, 4> pads;  // by pad slot, then button constant - gp_face1
};
extern dp_input_taps g_dp_input_taps;      // latched: what the reads see
extern dp_input_taps g_dp_input_tapsNext;  // gathered since the latest latch

// Replace the aim vector's computation when set; called with the slot.
extern std::function<dp_value(double slot)> g_dp_mouse_on_vec_x;
extern std::function<dp_value(double slot)> g_dp_mouse_on_vec_y;

// --- Control tables, one family each, every array indexed by the control's index ---
extern int g_dp_button_count;
extern std::unordered_map<double, int> g_dp_button_map;  // id -> index
extern std::vector<double> g_dp_button_ids;
extern std::vector<std::string> g_dp_button_names;
extern std::vector<std::string> g_dp_button_namesLq;
extern std::vector<std::string> g_dp_button_inputs;
extern std::vector<std::shared_ptr<dp_input_node>> g_dp_button_nodes;
extern std::vector<double> g_dp_button_isAsync;

extern int g_dp_axis_count;
extern std::unordered_map<double, int> g_dp_axis_map;
extern std::vector<double> g_dp_axis_ids;
extern std::vector<std::string> g_dp_axis_names;
extern std::vector<std::string> g_dp_axis_namesLq;
extern std::vector<std::string> g_dp_axis_inputs;
extern std::vector<std::shared_ptr<dp_input_node>> g_dp_axis_nodes;
extern std::vector<double> g_dp_axis_isAsync;
extern std::vector<double> g_dp_axis_steps;
extern std::vector<double> g_dp_axis_deadzones;

extern int g_dp_pos_count;
extern std::unordered_map<double, int> g_dp_pos_map;
extern std::vector<double> g_dp_pos_ids;
extern std::vector<std::string> g_dp_pos_names;
extern std::vector<std::string> g_dp_pos_namesLq;
extern std::vector<std::string> g_dp_pos_inputs;
extern std::vector<std::shared_ptr<dp_input_node>> g_dp_pos_nodes;
extern std::vector<double> g_dp_pos_isAsync;
extern std::vector<double> g_dp_pos_min;
extern std::vector<double> g_dp_pos_max;
extern std::vector<double> g_dp_pos_steps;

// --- The game's control-scheme tables ---
// Filled by the game's start-up from its control-scheme file; kept here because
// dp_scheme_find reads them.
extern std::vector<std::shared_ptr<dp_scheme>> scheme;
extern std::vector<std::string> scheme_name;
extern double schemes;

// Every global above to its start value: switches on, latch at 0, the screen 1024 x 768,
// errors undefined, empty control tables, a new zero leaf and adapter. The key and word tables
// are left to dp_input_init.
void dp_input_defaults();

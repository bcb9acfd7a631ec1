/*
 * Holds the storage for the state the input module shares, and puts it to its start values when
 * the library starts. The tables and pointers begin empty by static initialisation, so the zero
 * leaf and the adapter are null until dp_input_defaults has run. Each control family is a set of
 * parallel arrays plus a map from id to index, and these have to change together. Wheel steps and
 * taps are kept in pairs, one latched for reading and one still gathering.
 */
#include "input/globals.h"

#include "input/module.h"

std::unordered_map<std::string, double> g_dp_input_key_codes;
std::unordered_map<double, std::string> g_dp_input_key_names;
std::unordered_map<std::string, dp_input_leaf> g_dp_input_parse_inputMap;

std::string g_dp_input_parse_string;
int g_dp_input_parse_length = 0;
int g_dp_input_parse_offset = 0;
std::optional<std::string> g_dp_input_parse_error_text;

dp_input_leaf g_dp_input_node_zeroLeaf;
std::shared_ptr<dp_input_adapter> g_dp_input_adapter;
std::optional<std::string> g_dp_input_error;

double g_dp_keyboard_is_enabled = 1;
double g_dp_gamepad_is_enabled = 1;
double g_dp_mouse_is_enabled = 1;

double g_dp_screen_width = 1024;
double g_dp_screen_height = 768;
double g_dp_mouse_pos_x = 0;
double g_dp_mouse_pos_y = 0;
double g_dp_mouse_moved = 0;
double g_dp_mouse_wheelDelta = 0;
double g_dp_mouse_wheelDeltaNext = 0;
dp_input_taps g_dp_input_taps;
dp_input_taps g_dp_input_tapsNext;
std::function<dp_value(double slot)> g_dp_mouse_on_vec_x;
std::function<dp_value(double slot)> g_dp_mouse_on_vec_y;

int g_dp_button_count = 0;
std::unordered_map<double, int> g_dp_button_map;
std::vector<double> g_dp_button_ids;
std::vector<std::string> g_dp_button_names;
std::vector<std::string> g_dp_button_namesLq;
std::vector<std::string> g_dp_button_inputs;
std::vector<std::shared_ptr<dp_input_node>> g_dp_button_nodes;
std::vector<double> g_dp_button_isAsync;

int g_dp_axis_count = 0;
std::unordered_map<double, int> g_dp_axis_map;
std::vector<double> g_dp_axis_ids;
std::vector<std::string> g_dp_axis_names;
std::vector<std::string> g_dp_axis_namesLq;
std::vector<std::string> g_dp_axis_inputs;
std::vector<std::shared_ptr<dp_input_node>> g_dp_axis_nodes;
std::vector<double> g_dp_axis_isAsync;
std::vector<double> g_dp_axis_steps;
std::vector<double> g_dp_axis_deadzones;

int g_dp_pos_count = 0;
std::unordered_map<double, int> g_dp_pos_map;
std::vector<double> g_dp_pos_ids;
std::vector<std::string> g_dp_pos_names;
std::vector<std::string> g_dp_pos_namesLq;
std::vector<std::string> g_dp_pos_inputs;
std::vector<std::shared_ptr<dp_input_node>> g_dp_pos_nodes;
std::vector<double> g_dp_pos_isAsync;
std::vector<double> g_dp_pos_min;
std::vector<double> g_dp_pos_max;
std::vector<double> g_dp_pos_steps;

std::vector<std::shared_ptr<dp_scheme>> scheme;
std::vector<std::string> scheme_name;
double schemes = 0;

// May run again on a module already in use: clearing the node vectors drops only their own
// references, so a node held elsewhere lives on.
void dp_input_defaults() {
    // The count, the map and the arrays of a family are emptied as one: an index left in the map
    // would point past the end of a cleared array.
    g_dp_button_count = 0;
    g_dp_button_map.clear();
    g_dp_button_ids.clear();
    g_dp_button_names.clear();
    g_dp_button_namesLq.clear();
    g_dp_button_inputs.clear();
    g_dp_button_nodes.clear();
    g_dp_button_isAsync.clear();

    g_dp_axis_count = 0;
    g_dp_axis_map.clear();
    g_dp_axis_ids.clear();
    g_dp_axis_names.clear();
    g_dp_axis_namesLq.clear();
    g_dp_axis_inputs.clear();
    g_dp_axis_nodes.clear();
    g_dp_axis_isAsync.clear();
    g_dp_axis_steps.clear();
    g_dp_axis_deadzones.clear();

    g_dp_gamepad_is_enabled = 1;
    // Whoever still holds the former zero leaf keeps it alive through its own reference; only the
    // global moves to the new one.
    g_dp_input_node_zeroLeaf = dp_input_InLeaf_InConst(0.0);
    g_dp_keyboard_is_enabled = 1;
    g_dp_input_error.reset();
    g_dp_input_parse_error_text.reset();
    g_dp_mouse_is_enabled = 1;
    g_dp_screen_width = 1024;
    g_dp_screen_height = 768;
    g_dp_mouse_pos_x = 0;
    g_dp_mouse_pos_y = 0;
    g_dp_mouse_moved = 0;
    g_dp_mouse_wheelDelta = 0;
    // The gathering half is zeroed too, or wheel steps from before the restart would show up at
    // the next latch. The same goes for the taps below.
    g_dp_mouse_wheelDeltaNext = 0;
    g_dp_input_taps = {};
    g_dp_input_tapsNext = {};
    // An empty std::function throws when called, so these must be tested before each call.
    g_dp_mouse_on_vec_x = nullptr;
    g_dp_mouse_on_vec_y = nullptr;

    g_dp_pos_count = 0;
    g_dp_pos_map.clear();
    g_dp_pos_ids.clear();
    g_dp_pos_names.clear();
    g_dp_pos_namesLq.clear();
    g_dp_pos_inputs.clear();
    g_dp_pos_nodes.clear();
    g_dp_pos_isAsync.clear();
    g_dp_pos_min.clear();
    g_dp_pos_max.clear();
    g_dp_pos_steps.clear();

    g_dp_input_adapter = dp_input_adapter_create();
}

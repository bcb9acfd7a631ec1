/*
 * Registers the game's buttons, axes and positions and looks them up by id or name. Each family is
 * a set of parallel tables plus a map from id to index, so one group of helpers serves all three
 * and the public functions mostly just choose the family. A control has to be defined first: that
 * appends an entry to the tables, and later calls use its index to reach its name, input, node and
 * flag. Nothing here removes or reorders entries, so an index keeps its meaning once given.
 */
#include "input/controls.h"

#include <utility>

#include "input/family.h"
#include "input/globals.h"
#include "input/node.h"
#include "input/trace.h"
#include "runtime/debug.h"
#include "runtime/real.h"
#include "runtime/strings.h"

// Built on the first call and shared by all callers after that. The initialisers are matched by
// position, and the names, lower-case names and inputs have the same type, so swapping two of them
// would still compile and mix up the tables.
dp_control_family& dp_button_family() {
    static dp_control_family f{
        "button",          "Button ",          g_dp_button_count,   g_dp_button_map,
        g_dp_button_ids,   g_dp_button_names,  g_dp_button_namesLq, g_dp_button_inputs,
        g_dp_button_nodes, g_dp_button_isAsync};
    return f;
}

dp_control_family& dp_axis_family() {
    static dp_control_family f{
        "axis",          "Axis ",           g_dp_axis_count,  g_dp_axis_map,   g_dp_axis_ids,
        g_dp_axis_names, g_dp_axis_namesLq, g_dp_axis_inputs, g_dp_axis_nodes, g_dp_axis_isAsync};
    return f;
}

dp_control_family& dp_pos_family() {
    static dp_control_family f{"position",     "Position ",     g_dp_pos_count,   g_dp_pos_map,
                               g_dp_pos_ids,   g_dp_pos_names,  g_dp_pos_namesLq, g_dp_pos_inputs,
                               g_dp_pos_nodes, g_dp_pos_isAsync};
    return f;
}

// An unknown id gives -1, which has to be tested before the result is used as a subscript.
int dp_control_index(const dp_control_family& f, double id) {
    const auto it = f.map.find(id);
    return it == f.map.end() ? -1 : it->second;
}

void dp_control_warn_unknown(const dp_control_family& f, double id) {
    if (rt::truthy(g_dp_debug_warnings)) {
        trace("\"" + rt::string(id) + "\" is not a known " + f.noun + ".");
    }
}

// Finds the control's entry in a caller's table of values. A null result has two meanings: the id
// is unknown, which may be traced and leaves *index untouched, or the table is absent or too
// short, in which case *index has already been set. The pointer goes into the caller's vector and
// is invalid once that reallocates.
const double* dp_control_cell(const dp_control_family& f, const std::vector<double>* values,
                              double id, int* index) {
    const int i = dp_control_index(f, id);
    if (i < 0) {
        dp_control_warn_unknown(f, id);
        return nullptr;
    }
    if (index) *index = i;
    if (!values || static_cast<std::size_t>(i) >= values->size()) return nullptr;
    return &(*values)[static_cast<std::size_t>(i)];
}

namespace {

// Steps common to every family; false when the id is taken. The family's own tables follow.
bool define(dp_control_family& f, double id, const std::string& name, const std::string& input,
            const std::string& duplicate_message) {
    // Tested before anything is appended, so a refused id cannot leave the tables with different
    // lengths.
    if (f.map.count(id)) {
        rt::show_error(duplicate_message, false);
        return false;
    }
    // The old count is the new index: with two controls defined, the third gets index 2 and, if
    // unnamed, a default name ending in 3.
    const int index = f.count;
    f.count = index + 1;
    f.map[id] = index;
    f.ids.push_back(id);
    const std::string shown = name.empty() ? f.name_base + rt::string(index + 1) : name;
    f.names.push_back(shown);
    f.namesLq.push_back(rt::string_lower(shown));
    f.inputs.push_back(input);
    f.nodes.push_back(dp_input_node_create(input));
    f.isAsync.push_back(0);
    return true;
}

// The flag starts at 0 in define, so this can only follow the definition; an id not yet defined is
// reported and not remembered.
void define_async(dp_control_family& f, double id, double local) {
    const int i = dp_control_index(f, id);
    if (i < 0) {
        rt::show_error(
            "There is no " + std::string(f.noun) + " with id \"" + rt::string(id) + "\"!", false);
        return;
    }
    f.isAsync[static_cast<std::size_t>(i)] = local;
}

// Key and table are switched together, so lower case is compared only with lower case. Names need
// not be unique; the scan runs in definition order and the earliest match wins.
std::optional<double> find(const dp_control_family& f, const std::string& name, double ignoreCase) {
    const bool lower = rt::truthy(ignoreCase);
    const std::string key = lower ? rt::string_lower(name) : name;
    const std::vector<std::string>& table = lower ? f.namesLq : f.names;
    for (int i = 0; i < f.count; ++i) {
        if (table[static_cast<std::size_t>(i)] == key) return f.ids[static_cast<std::size_t>(i)];
    }
    return std::nullopt;
}

// The table has to belong to the same family as f, since the index found in f is used on it
// unchecked. An empty result may also be a stored empty text, so it does not prove that the id is
// unknown.
std::string get(const dp_control_family& f, const std::vector<std::string>& table, double id) {
    const int i = dp_control_index(f, id);
    return i < 0 ? std::string() : table[static_cast<std::size_t>(i)];
}

// Both spellings change together, or find would still match the old name when ignoring case. An
// empty name is stored as it is; the numbered default is made only in define.
void set_name(dp_control_family& f, double id, const std::string& name) {
    const int i = dp_control_index(f, id);
    if (i < 0) return;
    f.names[static_cast<std::size_t>(i)] = name;
    f.namesLq[static_cast<std::size_t>(i)] = rt::string_lower(name);
}

// Only the text is replaced. dp_input_node_exec_expr compares the node's text with the expression
// it receives and sets the new one when they differ.
void set_input(dp_control_family& f, double id, const std::string& input) {
    const int i = dp_control_index(f, id);
    if (i >= 0) f.inputs[static_cast<std::size_t>(i)] = input;
}

std::string quoted_single(const char* what, double id) {
    return std::string(what) + " with id '" + rt::string(id) + "' already exists!";
}

}  // namespace

// --- Buttons ---

void dp_button_define(double id, const std::string& name, const std::string& input) {
    define(dp_button_family(), id, name, input, quoted_single("A button", id));
}

void dp_button_define_async(double id, double local) {
    define_async(dp_button_family(), id, local);
}

std::optional<double> dp_button_find(const std::string& name, double ignoreCase) {
    return find(dp_button_family(), name, ignoreCase);
}

std::string dp_button_get_name(double id) {
    return get(dp_button_family(), g_dp_button_names, id);
}
std::string dp_button_get_input(double id) {
    return get(dp_button_family(), g_dp_button_inputs, id);
}
void dp_button_set_name(double id, const std::string& name) {
    set_name(dp_button_family(), id, name);
}
void dp_button_set_input(double id, const std::string& input) {
    set_input(dp_button_family(), id, input);
}

// --- Axes ---

void dp_axis_define(double id, const std::string& name, const std::string& input, double deadzone,
                    double steps) {
    // The axis's own tables grow only after define accepts the id. If a duplicate of one of two
    // axes were pushed here, the deadzones would number three, and the next axis, at index 2,
    // would read the duplicate's value instead of its own.
    if (!define(dp_axis_family(), id, name, input, quoted_single("An axis", id))) return;
    g_dp_axis_deadzones.push_back(deadzone);
    g_dp_axis_steps.push_back(steps);
}

void dp_axis_define_async(double id, double local) {
    define_async(dp_axis_family(), id, local);
}

std::optional<double> dp_axis_find(const std::string& name, double ignoreCase) {
    return find(dp_axis_family(), name, ignoreCase);
}

std::string dp_axis_get_name(double id) {
    return get(dp_axis_family(), g_dp_axis_names, id);
}
std::string dp_axis_get_input(double id) {
    return get(dp_axis_family(), g_dp_axis_inputs, id);
}
void dp_axis_set_name(double id, const std::string& name) {
    set_name(dp_axis_family(), id, name);
}
void dp_axis_set_input(double id, const std::string& input) {
    set_input(dp_axis_family(), id, input);
}

// The caller shares ownership of the table's own node, so a change made through the result also
// reaches the table.
std::shared_ptr<dp_input_node> dp_axis_get_node(double id) {
    const int i = dp_control_index(dp_axis_family(), id);
    return i < 0 ? nullptr : g_dp_axis_nodes[static_cast<std::size_t>(i)];
}

// --- Positions ---

void dp_pos_define(double id, double min, double max, const std::string& name,
                   const std::string& input, double steps) {
    const std::string taken = "A position with id \"" + rt::string(id) + "\" already exists!";
    // As with axes, a refused id has to return before the range and steps are appended, to keep
    // them in line with the index.
    if (!define(dp_pos_family(), id, name, input, taken)) return;
    g_dp_pos_min.push_back(min);
    g_dp_pos_max.push_back(max);
    g_dp_pos_steps.push_back(steps);
}

void dp_pos_define_async(double id, double local) {
    define_async(dp_pos_family(), id, local);
}

std::optional<double> dp_pos_find(const std::string& name, double ignoreCase) {
    return find(dp_pos_family(), name, ignoreCase);
}

std::string dp_pos_get_name(double id) {
    return get(dp_pos_family(), g_dp_pos_names, id);
}
std::string dp_pos_get_input(double id) {
    return get(dp_pos_family(), g_dp_pos_inputs, id);
}
void dp_pos_set_name(double id, const std::string& name) {
    set_name(dp_pos_family(), id, name);
}
void dp_pos_set_input(double id, const std::string& input) {
    set_input(dp_pos_family(), id, input);
}

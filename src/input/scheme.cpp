/*
 * Sizes a scheme's tables and looks controls up in them. Buttons, axes and positions share one set
 * of helpers: the public getters and setters pass their family and a pointer to the matching
 * table, and entry turns the id into a slot or null. A family's text and node tables are sized
 * together, so one index fits both. dp_scheme_find stands apart and reads the game's global tables
 * instead.
 */
#include "input/scheme.h"

#include "input/family.h"
#include "input/globals.h"
#include "input/node.h"
#include "runtime/real.h"

namespace {

void size_family(std::vector<std::optional<std::string>>& texts,
                 std::vector<std::shared_ptr<dp_input_node>>& nodes, int n) {
    texts.assign(static_cast<std::size_t>(n), std::nullopt);
    nodes.assign(static_cast<std::size_t>(n), nullptr);
    // Each slot gets a node of its own; handing one node to assign would make all controls share a
    // single expression.
    for (auto& node : nodes) node = dp_input_node_create();
}

using Texts = std::vector<std::optional<std::string>> dp_scheme::*;
using Nodes = std::vector<std::shared_ptr<dp_input_node>> dp_scheme::*;

// The scheme's entry for id in one of its tables, or null (with the warning when asked) for an
// id the family lacks or a control defined after the scheme was made.
template <class T>
T* entry(const std::shared_ptr<dp_scheme>& s, const dp_control_family& f,
         std::vector<T> dp_scheme::*table, double id, bool warn) {
    const int i = dp_control_index(f, id);
    if (i < 0) {
        if (warn) dp_control_warn_unknown(f, id);
        return nullptr;
    }
    // The tables keep the size they had when the scheme was made. With 3 buttons then and 5 now,
    // index 4 has no slot and gives null without a warning.
    if (!s || static_cast<std::size_t>(i) >= ((*s).*table).size()) return nullptr;
    return &((*s).*table)[static_cast<std::size_t>(i)];
}

std::optional<std::string> get_text(const std::shared_ptr<dp_scheme>& s, const dp_control_family& f,
                                    Texts texts, double id) {
    const std::optional<std::string>* t = entry(s, f, texts, id, true);
    // Unset has several sources: the control is on its default, the id is unknown, or the scheme
    // has no slot for it.
    return t ? *t : std::nullopt;
}

void set_text(const std::shared_ptr<dp_scheme>& s, const dp_control_family& f, Texts texts,
              double id, const std::optional<std::string>& input) {
    if (std::optional<std::string>* t = entry(s, f, texts, id, true)) *t = input;
}

std::shared_ptr<dp_input_node> get_node(const std::shared_ptr<dp_scheme>& s,
                                        const dp_control_family& f, Nodes nodes, double id) {
    // Asks without the warning, so a null node is the only sign of a bad id.
    const std::shared_ptr<dp_input_node>* n = entry(s, f, nodes, id, false);
    return n ? *n : nullptr;
}

}  // namespace

std::shared_ptr<dp_scheme> dp_scheme_create() {
    auto s = std::make_shared<dp_scheme>();
    dp_scheme_new(s);
    return s;
}

void dp_scheme_new(const std::shared_ptr<dp_scheme>& s) {
    if (!s) return;
    // Running this again on a used scheme drops its texts and nodes and adopts the current control
    // counts.
    size_family(s->buttons, s->buttonNodes, g_dp_button_count);
    size_family(s->axes, s->axisNodes, g_dp_axis_count);
    size_family(s->positions, s->positionNodes, g_dp_pos_count);
}

std::optional<std::string> dp_scheme_get_button(const std::shared_ptr<dp_scheme>& s, double id) {
    return get_text(s, dp_button_family(), &dp_scheme::buttons, id);
}
void dp_scheme_set_button(const std::shared_ptr<dp_scheme>& s, double id,
                          const std::optional<std::string>& input) {
    set_text(s, dp_button_family(), &dp_scheme::buttons, id, input);
}
std::shared_ptr<dp_input_node> dp_scheme_get_button_node(const std::shared_ptr<dp_scheme>& s,
                                                         double id) {
    return get_node(s, dp_button_family(), &dp_scheme::buttonNodes, id);
}

std::optional<std::string> dp_scheme_get_axis(const std::shared_ptr<dp_scheme>& s, double id) {
    return get_text(s, dp_axis_family(), &dp_scheme::axes, id);
}
void dp_scheme_set_axis(const std::shared_ptr<dp_scheme>& s, double id,
                        const std::optional<std::string>& input) {
    set_text(s, dp_axis_family(), &dp_scheme::axes, id, input);
}
std::shared_ptr<dp_input_node> dp_scheme_get_axis_node(const std::shared_ptr<dp_scheme>& s,
                                                       double id) {
    return get_node(s, dp_axis_family(), &dp_scheme::axisNodes, id);
}

std::optional<std::string> dp_scheme_get_pos(const std::shared_ptr<dp_scheme>& s, double id) {
    return get_text(s, dp_pos_family(), &dp_scheme::positions, id);
}
void dp_scheme_set_pos(const std::shared_ptr<dp_scheme>& s, double id,
                       const std::optional<std::string>& input) {
    set_text(s, dp_pos_family(), &dp_scheme::positions, id, input);
}
std::shared_ptr<dp_input_node> dp_scheme_get_pos_node(const std::shared_ptr<dp_scheme>& s,
                                                      double id) {
    return get_node(s, dp_pos_family(), &dp_scheme::positionNodes, id);
}

dp_scheme_find_result dp_scheme_find(double index, double asScheme) {
    const double count = schemes;
    // An index between minus epsilon and 0 does not count as negative; it is raised to 0 further
    // down.
    if (index < -rt::math_get_epsilon()) return count;
    const bool byName = rt::abs(asScheme) <= rt::math_get_epsilon();
    // The upper bound keeps the cast to size_t in range. A NaN index fails that comparison and is
    // answered as past the tables.
    if (rt::lt(index, count) && index < 1e9) {
        // Truncated; an entry the game's tables lack answers as if past them.
        const double t = index < 0 ? 0 : index;
        const std::size_t i = static_cast<std::size_t>(t);
        // The count and the tables are separate globals, so each table's own size is checked as
        // well.
        if (byName && i < scheme_name.size()) return scheme_name[i];
        if (!byName && i < scheme.size() && scheme[i]) return scheme[i];
    }
    if (byName) return std::string("?");
    return dp_scheme_create();
}

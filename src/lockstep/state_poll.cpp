// Polling: every defined control's input expression, read through the player's scheme (a
// control the scheme leaves unset, or every control without a scheme, uses its default), into
// one state; then the quantised values. A control's previous value comes from the state being
// polled, so a player's poll state is polled frame after frame.
#include <optional>
#include <string>

#include "input/eval.h"
#include "input/globals.h"
#include "input/scheme.h"
#include "lockstep/state.h"
#include "runtime/real.h"

namespace {

// A control's expression. Its text is read in place, and only before any input function runs
// (to compare and parse it); its node is held, since an input function may change the table
// the node came from while its tree is evaluated.
struct Expr {
    const std::string* text = nullptr;  // none: the control keeps its value
    std::shared_ptr<dp_input_node> node;
};

Expr expression(size_t i, const std::vector<std::optional<std::string>>* texts,
                const std::vector<std::shared_ptr<dp_input_node>>* nodes,
                const std::vector<std::string>& default_texts,
                const std::vector<std::shared_ptr<dp_input_node>>& default_nodes) {
    Expr e;
    if (texts && i < texts->size() && (*texts)[i]) {
        e.text = &*(*texts)[i];
        if (nodes && i < nodes->size()) e.node = (*nodes)[i];
        return e;
    }
    if (i < default_texts.size()) e.text = &default_texts[i];
    if (i < default_nodes.size()) e.node = default_nodes[i];
    return e;
}

}  // namespace

void dp_state_poll(dp_state& s, const std::shared_ptr<dp_scheme>& scheme, int slot) {
    const dp_scheme* sc = scheme.get();
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        const Expr e = expression(i, sc ? &sc->buttons : nullptr, sc ? &sc->buttonNodes : nullptr,
                                  g_dp_button_inputs, g_dp_button_nodes);
        if (!e.text) continue;
        const double prev = rt::truthy(s.buttons[i]) ? 1 : 0;
        const double r = dp_input_node_exec_expr(e.node, *e.text, prev, slot);
        s.buttons[i] = r - 0.5 > rt::math_get_epsilon() ? 1 : 0;
    }
    for (size_t i = 0; i < s.axes.size(); ++i) {
        const Expr e = expression(i, sc ? &sc->axes : nullptr, sc ? &sc->axisNodes : nullptr,
                                  g_dp_axis_inputs, g_dp_axis_nodes);
        if (!e.text) continue;
        const double r = dp_input_node_exec_expr(e.node, *e.text, s.axes[i], slot);
        s.axes[i] = rt::clamp(r, -1, 1);
    }
    for (size_t i = 0; i < s.positions.size(); ++i) {
        const Expr e =
            expression(i, sc ? &sc->positions : nullptr, sc ? &sc->positionNodes : nullptr,
                       g_dp_pos_inputs, g_dp_pos_nodes);
        if (!e.text) continue;
        const double old = s.positions[i];
        const double r = dp_input_node_exec_expr(e.node, *e.text, old, slot);
        const double lo = i < g_dp_pos_min.size() ? g_dp_pos_min[i] : 0;
        const double hi = i < g_dp_pos_max.size() ? g_dp_pos_max[i] : 0;
        s.positions[i] = rt::clamp(old + r, lo, hi);
    }
    dp_state_netSet(s);
}

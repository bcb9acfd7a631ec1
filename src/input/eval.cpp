#include "input/eval.h"

#include <cfloat>
#include <cmath>
#include <type_traits>

#include "input/devices.h"
#include "input/globals.h"
#include "runtime/debug.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

using Leaf = dp_input_InLeaf;

// A number truncated toward zero, or -1 for one that is out of any range the readers know.
int trunc_code(double x) {
    if (!(x > -1e6 && x < 1e6)) return -1;
    return static_cast<int>(x);
}

// Single precision, with values beyond its range taken as infinite rather than left to the
// conversion.
float to_single(double x) {
    if (x > FLT_MAX) return INFINITY;
    if (x < -FLT_MAX) return -INFINITY;
    return static_cast<float>(x);
}

double magnitude(const dp_value& v) {
    return std::fabs(dp_value_real(v));
}

double mouse_button(int button) {
    const double eps = rt::math_get_epsilon();
    switch (button) {
        case 0:
            return dp_mouse_get_btLeft();
        case 1:
            return dp_mouse_get_btRight();
        case 2:
            return dp_mouse_get_btMiddle();
        // The words "m4", "mwu" and "mwheelup" name button 3: it answers upward rolls, which
        // the latch counts as positive; button 4 answers downward ones.
        case 3:
            return g_dp_mouse_wheelDelta > eps ? 1 : 0;
        case 4:
            return g_dp_mouse_wheelDelta < -eps ? 1 : 0;
        default:
            return 0;
    }
}

dp_value aim(const std::function<dp_value(double)>& hook, double pos, double half, double slot) {
    if (hook) return hook(slot);
    const double m = rt::min(g_dp_screen_width * 0.5, g_dp_screen_height * 0.5);
    if (!(m > 0)) return 0.0;  // a screen with no size has no centre to aim from
    return (pos - half) / m;
}

dp_value mouse_axis(int axis, double prev, double slot) {
    switch (axis) {
        case 0:
            return g_dp_mouse_pos_x - prev;
        case 1:
            return g_dp_mouse_pos_y - prev;
        case 2:
            return g_dp_mouse_wheelDelta;
        case 3:
            return aim(g_dp_mouse_on_vec_x, g_dp_mouse_pos_x, g_dp_screen_width * 0.5, slot);
        case 4:
            return aim(g_dp_mouse_on_vec_y, g_dp_mouse_pos_y, g_dp_screen_height * 0.5, slot);
        default:
            return 0.0;
    }
}

dp_value unop(int op, const dp_value& v) {
    switch (op) {
        case dp_input_unop_negate:
            return -dp_value_real(v);
        case dp_input_unop_not:
            return dp_value_real(v) - 0.5 > rt::math_get_epsilon() ? 0.0 : 1.0;
        default:
            return v;
    }
}

// Arithmetic on anything but two reals has no meaning; such values come only from input
// functions, and give 0 rather than stopping the program.
dp_value arithmetic(int op, const dp_value& a, const dp_value& b) {
    if (!dp_value_is_real(a) || !dp_value_is_real(b)) return 0.0;
    const double x = std::get<double>(a);
    const double y = std::get<double>(b);
    const double eps = rt::math_get_epsilon();
    switch (op) {
        case dp_input_binop_mul:
            return x * y;
        case dp_input_binop_div:
            return std::fabs(y) > eps ? x / y : 0.0;
        default:
            return std::fabs(y) > eps ? rt::fmod(x, y) : 0.0;  // remainder
    }
}

dp_value binop(int op, const dp_value& a, const dp_value& b) {
    const double eps = rt::math_get_epsilon();
    switch (op) {
        case dp_input_binop_mul:
        case dp_input_binop_div:
        case dp_input_binop_mod:
            return arithmetic(op, a, b);
        case dp_input_binop_add:
            if (dp_value_is_real(a) && dp_value_is_real(b)) {
                return std::get<double>(a) + std::get<double>(b);
            }
            if (dp_value_is_string(a) && dp_value_is_string(b)) {
                return std::get<std::string>(a) + std::get<std::string>(b);
            }
            return a;  // mixed kinds have no sum
        case dp_input_binop_sub:
            if (dp_value_is_real(a) && dp_value_is_real(b)) {
                return std::get<double>(a) - std::get<double>(b);
            }
            return a;
        case dp_input_binop_lt:
            return dp_input_compare(a, b) == -1 ? 1.0 : 0.0;
        case dp_input_binop_le: {
            const int c = dp_input_compare(a, b);
            return c == -1 || c == 0 ? 1.0 : 0.0;
        }
        case dp_input_binop_gt:
            return dp_input_compare(a, b) == 1 ? 1.0 : 0.0;
        case dp_input_binop_ge: {
            const int c = dp_input_compare(a, b);
            return c == 1 || c == 0 ? 1.0 : 0.0;
        }
        case dp_input_binop_eq:
            return dp_input_compare(a, b) == 0 ? 1.0 : 0.0;
        case dp_input_binop_ne:
            return dp_input_compare(a, b) == 0 ? 0.0 : 1.0;
        case dp_input_binop_and:
            return magnitude(a) > eps && magnitude(b) > eps ? b : dp_value(0.0);
        case dp_input_binop_or:
            return magnitude(b) - magnitude(a) > eps ? b : a;
        default:
            return a;
    }
}

// The value as the callers use it. A text or undefined reads 0, and so does a real that is no
// number (infinity minus infinity, or an input function's): a position adds each poll's result
// to its previous value, so one such result would stick in the control for good.
double result_real(const dp_value& v) {
    const double x = dp_value_real(v);
    return std::isnan(x) ? 0.0 : x;
}

}  // namespace

int dp_input_compare(const dp_value& a, const dp_value& b) {
    if (a.index() != b.index()) return 2;
    if (dp_value_is_real(a)) {
        const float d = to_single(std::get<double>(a)) - to_single(std::get<double>(b));
        if (std::isnan(d)) return 2;
        if (std::fabs(d) < rt::math_get_epsilon()) return 0;
        return d < 0 ? -1 : 1;
    }
    if (dp_value_is_string(a)) {
        const int c = std::get<std::string>(a).compare(std::get<std::string>(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return 0;  // undefined and undefined
}

dp_value dp_input_node_execLeaf(const dp_input_leaf& leaf, double prev, double slot, double depth) {
    if (rt::gt(depth, 20)) rt::show_error("Stack overflow imminent?", false);
    if (!leaf) return 0.0;
    return std::visit(
        [&](const auto& k) -> dp_value {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, Leaf::InConst>) {
                return k.value;
            } else if constexpr (std::is_same_v<K, Leaf::InKey>) {
                return dp_keyboard_check(k.key);
            } else if constexpr (std::is_same_v<K, Leaf::InMouseButton>) {
                return mouse_button(trunc_code(k.button));
            } else if constexpr (std::is_same_v<K, Leaf::InMouseAxis>) {
                return mouse_axis(trunc_code(k.axis), prev, slot);
            } else if constexpr (std::is_same_v<K, Leaf::InJoyButton>) {
                return dp_gamepad_button(k.pad, k.button);
            } else if constexpr (std::is_same_v<K, Leaf::InJoyAxis>) {
                return dp_gamepad_axis(k.pad, k.axis);
            } else if constexpr (std::is_same_v<K, Leaf::InUnop>) {
                const dp_value v = dp_input_node_execLeaf(k.operand, prev, slot, depth + 1);
                return unop(trunc_code(k.op), v);
            } else if constexpr (std::is_same_v<K, Leaf::InBinop>) {
                // Both sides always, left first: input functions may count on being called.
                const dp_value a = dp_input_node_execLeaf(k.left, prev, slot, depth + 1);
                const dp_value b = dp_input_node_execLeaf(k.right, prev, slot, depth + 1);
                return binop(trunc_code(k.op), a, b);
            } else {
                if (!k.script) return 0.0;
                return k.script(prev, slot, k.argument);
            }
        },
        leaf->kind);
}

double dp_input_node_exec_expr(const std::shared_ptr<dp_input_node>& node, const std::string& text,
                               double prev, double slot) {
    if (text.empty()) return prev;
    if (!node) return 0;
    if (node->text != text) dp_input_node_set_expr(node, text);
    return dp_input_node_exec(node, prev, slot);
}

double dp_input_node_exec(const std::shared_ptr<dp_input_node>& node, double prev, double slot) {
    if (!node) return 0;
    return result_real(dp_input_node_execLeaf(node->tree, prev, slot, 0));
}

bool dp_input_node_leafUsesMousePos(const dp_input_leaf& leaf) {
    if (!leaf) return false;
    if (const auto* a = std::get_if<Leaf::InMouseAxis>(&leaf->kind)) {
        const int n = trunc_code(a->axis);
        return n == 0 || n == 1 || n == 3 || n == 4;
    }
    if (const auto* u = std::get_if<Leaf::InUnop>(&leaf->kind)) {
        return dp_input_node_leafUsesMousePos(u->operand);
    }
    if (const auto* b = std::get_if<Leaf::InBinop>(&leaf->kind)) {
        return dp_input_node_leafUsesMousePos(b->left) || dp_input_node_leafUsesMousePos(b->right);
    }
    return false;
}

bool dp_input_node_uses_mouse_pos(const std::shared_ptr<dp_input_node>& node) {
    return node && dp_input_node_leafUsesMousePos(node->tree);
}

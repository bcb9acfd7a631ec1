/*
 * Ties the input module together: it builds the tables in order, adds functions as new input
 * words, evaluates a text once, and lists what is held down now. The listing asks the device
 * readers directly and returns names in the binding language, without evaluating an expression.
 */
#include "input/module.h"

#include <utility>

#include "input/devices.h"
#include "input/eval.h"
#include "input/globals.h"
#include "input/keys.h"
#include "input/node.h"
#include "input/words.h"
#include "runtime/real.h"
#include "runtime/strings.h"

void dp_input_init() {
    dp_input_key_init();
    dp_input_parse_init();
}

std::shared_ptr<dp_input_adapter> dp_input_adapter_create() {
    auto adapter = std::make_shared<dp_input_adapter>();
    dp_input_adapter_new(adapter);
    return adapter;
}

void dp_input_adapter_new(const std::shared_ptr<dp_input_adapter>&) {}

void dp_input_define(const std::string& name, dp_input_script script, dp_value argument) {
    // Defining a known word again replaces its map entry, while expressions already parsed keep
    // the leaf they hold.
    g_dp_input_parse_inputMap[rt::string_lower(name)] =
        dp_input_InLeaf_InFunc(std::move(script), std::move(argument));
}

double dp_input_exec(const std::optional<std::string>& text, double prev) {
    // Leaves g_dp_input_error as the previous call set it.
    if (!text || text->empty()) return prev;
    const auto node = dp_input_node_create();
    g_dp_input_error = dp_input_node_set_expr(node, *text);
    return dp_input_node_exec(node, prev, -1);
}

void dp_input_find_buttons(std::vector<std::string>& list) {
    const double eps = rt::math_get_epsilon();
    for (int k = 1; k <= 255; ++k) {
        // Names are appended, so entries already in the list stay. A code without a display name
        // comes out as, say, "key7", which the key table also knows.
        if (dp_keyboard_check(k) > eps) list.push_back(dp_input_key_get_name(k));
    }
    if (dp_mouse_get_btLeft() > eps) list.push_back("mb_left");
    if (dp_mouse_get_btRight() > eps) list.push_back("mb_right");
    if (dp_mouse_get_btMiddle() > eps) list.push_back("mb_middle");

    // The words number pads from 1 and exist for the first four pads only.
    static const char* const axis_words[6] = {"alx", "aly", "arx", "ary", "apx", "apy"};
    const double count = dp_gamepad_get_count();
    for (int p = 0; p < count && p < 4; ++p) {
        const std::string pad = "g" + rt::string(p + 1);
        for (int b = 0; b <= 9; ++b) {
            if (dp_gamepad_button(p, b) - 0.5 > eps) list.push_back(pad + "b" + rt::string(b + 1));
        }
        for (int a = 0; a <= 5; ++a) {
            const double v = dp_gamepad_axis(p, a);
            // A stick counts only beyond half its travel: on the first pad's first axis -0.7 gives
            // "-g1alx", 0.7 gives "g1alx", and exactly 0.5 gives nothing.
            if (v - -0.5 < -eps) {
                list.push_back("-" + pad + axis_words[a]);
            } else if (v - 0.5 > eps) {
                list.push_back(pad + axis_words[a]);
            }
        }
    }
}

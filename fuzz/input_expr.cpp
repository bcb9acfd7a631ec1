// Random texts through the binding language: word resolution, the parser and the evaluator,
// against device states the same bytes script. A text read from a hand-edited controls file
// must never crash, hang or touch memory it does not own.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/input.h"
#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "lockstep/state.h"
#include "runtime/debug.h"
#include "runtime/devices.h"

namespace {

bool start() {
    rt::debug_set_trace_file("/dev/null");  // deep trees warn at every evaluation
    dp_setup();                             // the game's buttons
    dp_axis_define(0, "Steer", "g1alx");
    dp_pos_define(0, 0, 100, "Aim", "mx");
    // Input functions that hand back texts, nothing, or their argument.
    dp_input_define("ftext", [](double, double, const dp_value&) { return dp_value("ab"); });
    dp_input_define("fnone", [](double, double, const dp_value&) { return dp_value(); });
    dp_input_define("fnan", [](double, double, const dp_value&) { return dp_value(NAN); });
    dp_input_define(
        "farg", [](double, double, const dp_value& a) { return a; }, dp_value("x"));
    return true;
}

// A few bytes script one device state: keys, pad buttons and axes, the pointer, the wheel and
// the drawn picture (sometimes of no size).
void script_devices(const std::uint8_t* b) {
    rt::devices_reset();
    rt::devices_pad_connected(b[0] & 3, true);
    rt::devices_key(b[1], true);
    rt::devices_key(b[2] | 0x20, true);
    rt::devices_pad_button(b[0] & 3, rt::gp_face1 + (b[3] & 15), true);
    rt::devices_pad_axis(b[0] & 3, rt::gp_axislh + (b[4] & 3), (b[5] - 128) / 100.0);
    rt::devices_mouse_button(1 + b[6] % 3, true);
    rt::devices_mouse_move(b[7] * 2.0 - 100, b[8] * 2.0 - 100);
    rt::devices_mouse_wheel(b[9] & 1, (b[9] >> 1) & 1);
    const double w = (b[10] & 7) == 0 ? 0 : 240;
    rt::devices_set_application_position({0, 0, w, 160});
    rt::devices_latch();
    dp_mouse_update();
    dp_input_next();
    g_dp_keyboard_is_enabled = (b[11] & 1) ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = start();
    (void)ready;
    constexpr std::size_t kScript = 12;
    std::uint8_t script[kScript] = {};
    for (std::size_t i = 0; i < kScript && i < size; ++i) script[i] = data[i];
    const std::size_t skip = size < kScript ? size : kScript;
    const std::string text(reinterpret_cast<const char*>(data) + skip, size - skip);

    dp_input_parse_input(text);
    dp_input_key_get_code(text);

    const auto node = dp_input_node_create();
    const std::string message = dp_input_node_set_expr(node, text);
    if (!message.empty() && node->tree != g_dp_input_node_zeroLeaf) std::abort();
    if (node->text != text) std::abort();

    for (int round = 0; round < 3; ++round) {
        script[0] = static_cast<std::uint8_t>(script[0] + 1);
        script[1] = static_cast<std::uint8_t>(script[1] * 7 + round);
        script_devices(script);
        const double prev = round == 0 ? 0 : (round == 1 ? 1 : -0.5);
        // What a control reads is always a number.
        if (std::isnan(dp_input_node_exec_expr(node, text, prev, round - 1))) std::abort();
        dp_input_node_execLeaf(node->tree, prev, round, 0);
    }
    dp_input_node_uses_mouse_pos(node);
    if (std::isnan(dp_input_exec(text, 0.5))) std::abort();

    // Through a scheme, as a player's bindings are stored and polled frame after frame: every
    // value stays within its control's range.
    const auto s = dp_scheme_create();
    dp_scheme_set_button(s, 7, text);
    dp_scheme_set_axis(s, 0, text);
    dp_scheme_set_pos(s, 0, text);
    const dp_state_ref state = dp_state_create();
    for (int frame = 0; frame < 2; ++frame) {
        dp_state_poll(*state, s, 0);
        for (double b : state->buttons) {
            if (b != 0 && b != 1) std::abort();
        }
        if (!(state->axes[0] >= -1 && state->axes[0] <= 1)) std::abort();
        if (!(state->positions[0] >= 0 && state->positions[0] <= 100)) std::abort();
    }

    std::vector<std::string> words;
    dp_input_find_buttons(words);
    for (const std::string& w : words) {
        if (!dp_input_node_set_expr(dp_input_node_create(), w).empty()) std::abort();
    }
    return 0;
}

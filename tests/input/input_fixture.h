// The input module started as library start-up starts it, on scripted devices, with the
// game's ten buttons defined as the game's set-up defines them; debug lines are captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "input/input.h"
#include "input/trace.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/real.h"
#include "runtime/strings.h"

// The game's buttons: (id, name, default input), in definition order.
struct GameButton {
    double id;
    const char* name;
    const char* input;
};
inline const GameButton kGameButtons[] = {
    {0, "Left", "left|-g1x"},       {1, "Right", "right|g1x"},
    {2, "Up", "up|-g1y"},           {3, "Down", "down|g1y"},
    {4, "Shoot", "x|g1b3"},         {7, "Jump", "z|up|g1b1|-g1y"},
    {5, "Restart", "enter|z|g1b1"}, {8, "Confirm", "enter|g1b1"},
    {9, "Back", "escape|g1b4"},     {10, "Chat", "T"},
};

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::devices_reset();
        rt::devices_set_application_position({0, 0, 240, 160});
        rt::math_set_epsilon(1e-10);
        g_dp_screen_width = 1024;
        g_dp_screen_height = 768;
        g_dp_debug_warnings = 1;
        dp_input_defaults();
        dp_input_init();
        rt::math_set_epsilon(0.00001);
        rt::debug_set_sink([this](std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override { rt::debug_set_sink(nullptr); }

    static void define_game_buttons() {
        for (const GameButton& b : kGameButtons) dp_button_define(b.id, b.name, b.input);
        dp_button_define_async(10);
    }

    // One room step of the devices: what was fed since the last step becomes this step's state.
    static void step() { rt::devices_latch(); }
    static void key(int code, bool down) {
        rt::devices_key(code, down);
        step();
    }
    static void pad_on(int pad = 0) { rt::devices_pad_connected(pad, true); }

    // The lines written since the last call.
    std::vector<std::string> take_lines() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    std::vector<std::string> lines;
};

// A tree value written as its constructors: InBinop(80, InKey(37), InUnop(0, ...)).
inline std::string show(const dp_input_leaf& leaf) {
    if (!leaf) return "null";
    using L = dp_input_InLeaf;
    const auto n = [](double x) { return rt::string(x); };
    return std::visit(
        [&](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, L::InConst>) {
                return "InConst(" + n(dp_value_real(k.value)) + ")";
            } else if constexpr (std::is_same_v<K, L::InKey>) {
                return "InKey(" + n(k.key) + ")";
            } else if constexpr (std::is_same_v<K, L::InMouseButton>) {
                return "InMouseButton(" + n(k.button) + ")";
            } else if constexpr (std::is_same_v<K, L::InMouseAxis>) {
                return "InMouseAxis(" + n(k.axis) + ")";
            } else if constexpr (std::is_same_v<K, L::InJoyButton>) {
                return "InJoyButton(" + n(k.pad) + ", " + n(k.button) + ")";
            } else if constexpr (std::is_same_v<K, L::InJoyAxis>) {
                return "InJoyAxis(" + n(k.pad) + ", " + n(k.axis) + ")";
            } else if constexpr (std::is_same_v<K, L::InUnop>) {
                return "InUnop(" + n(k.op) + ", " + show(k.operand) + ")";
            } else if constexpr (std::is_same_v<K, L::InBinop>) {
                return "InBinop(" + n(k.op) + ", " + show(k.left) + ", " + show(k.right) + ")";
            } else {
                return "InFunc";
            }
        },
        leaf->kind);
}

// The tree an expression text parses to (the zero leaf after an error).
inline dp_input_leaf parse(const std::string& text) {
    const auto node = dp_input_node_create();
    dp_input_node_set_expr(node, text);
    return node->tree;
}

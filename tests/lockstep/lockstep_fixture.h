// A started library for each test, on a machine without links, the debug output captured, and
// everything back to idle afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "input/controls.h"
#include "input/module.h"
#include "lockstep/globals.h"
#include "lockstep/init.h"
#include "net/match.h"
#include "runtime/debug.h"

// Button values the test's input words report, by word index.
inline double g_test_input[16];

class LockstepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (double& v : g_test_input) v = 0;
        rt::debug_set_sink([this](std::string_view line) { lines.emplace_back(line); });
        dp_init();
        // The match-start handler of the game is not part of these tests.
        g_dp_flow_on_start = [] {};
    }
    void TearDown() override {
        dp_reset();
        rt::debug_set_sink(nullptr);
    }

    // The input word "t<i>", which reads g_test_input[i].
    static void define_test_word(int i) {
        dp_input_define("t" + std::to_string(i),
                        [i](double, double, const dp_value&) { return dp_value(g_test_input[i]); });
    }
    // Buttons 0..n-1 whose inputs are the words "t0".."t<n-1>".
    static void define_test_buttons(int n) {
        for (int i = 0; i < n; ++i) {
            define_test_word(i);
            dp_button_define(i, "B" + std::to_string(i), "t" + std::to_string(i));
        }
    }

    bool saw(std::string_view text) const {
        for (const std::string& l : lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> lines;
};

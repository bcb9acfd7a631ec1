// Input words: the map of every key, mouse and gamepad word, and the resolution of the long
// forms a person writes, with the forms it cannot resolve.
#include "input_fixture.h"

namespace {

using InputWords = InputTest;

TEST_F(InputWords, LongFormsResolveToTheirCanonicalWord) {
    const std::pair<const char*, const char*> cases[] = {
        {"g1b1", "InJoyButton(0, 0)"},
        {"G1B1", "InJoyButton(0, 0)"},
        {"gamepad1_button_1", "InJoyButton(0, 0)"},
        {"gamepad_1_b_1", "InJoyButton(0, 0)"},
        {"GP2_Btn_10", "InJoyButton(1, 9)"},
        {"gamepad4_start", "InJoyButton(3, 9)"},
        {"gamepad1_shoulder_trigger_right", "InJoyButton(0, 5)"},
        {"gamepad1_shoulder_button_left", "InJoyButton(0, 6)"},
        {"gp1_sh_b_r", "InJoyButton(0, 4)"},
        {"g1triangle", "InJoyButton(0, 3)"},
        {"g1str", "InJoyButton(0, 5)"},
        {"g2cross", "InJoyButton(1, 0)"},
        {"g3face4", "InJoyButton(2, 3)"},
        {"g4bselect", "InJoyButton(3, 8)"},
        {"gamepad3_axis_left_x", "InJoyAxis(2, 0)"},
        {"gamepad1_axis_right_vert", "InJoyAxis(0, 3)"},
        {"g1_ar_v", "InJoyAxis(0, 3)"},
        {"g1_axis_pad_x", "InJoyAxis(0, 4)"},
        {"g1_dpad_right", "InJoyAxis(0, 4)"},
        {"g4_dpad_left", "InUnop(0, InJoyAxis(3, 4))"},
        {"gamepad2_pad_up", "InUnop(0, InJoyAxis(1, 5))"},
        {"g1pdown", "InJoyAxis(0, 5)"},
        {"gamepad1_x", "InBinop(80, InJoyAxis(0, 4), InJoyAxis(0, 0))"},
        {"g2_y", "InBinop(80, InJoyAxis(1, 5), InJoyAxis(1, 1))"},
        {"Mouse_Left", "InMouseButton(0)"},
        {"mouse_button_1", "InMouseButton(0)"},
        {"mousebtn2", "InMouseButton(1)"},
        {"mouse_bt_3", "InMouseButton(2)"},
        {"mouse_b4", "InMouseButton(3)"},
        {"mouse_wheel_down", "InMouseButton(4)"},
        {"mouse_x", "InMouseAxis(0)"},
        {"mouse_pos_x", "InMouseAxis(0)"},
        {"MOUSE_Y", "InMouseAxis(1)"},
        {"mouse_axis_y", "InMouseAxis(1)"},
        {"mouse_wheel", "InMouseAxis(2)"},
        {"mouse_aim_x", "InMouseAxis(3)"},
        {"mouse_vec_y", "InMouseAxis(4)"},
        {"Left", "InKey(37)"},
        {"LEFT", "InKey(37)"},
        {"page_up", "InKey(33)"},
        {"Num_Pad_0", "InKey(96)"},
        {"_", "InKey(189)"},
        {"g", "InKey(71)"},
        {"m", "InKey(77)"},
        {"Minus", "InKey(109)"},
    };
    for (const auto& [word, want] : cases) {
        EXPECT_EQ(show(dp_input_parse_input(word)), want) << word;
    }
}

TEST_F(InputWords, UnresolvedFormsKeepTheWordAsWritten) {
    // After the first lookup misses, "tr" becomes "t" and spoils "triangle"; "_a" is no face
    // button without its "b"; there is no pad 0 or 5.
    for (const char* word : {"g1_triangle", "gamepad1triangle", "g1_b_triangle", "g1_str", "g5b1",
                             "g0b1", "g1_a", "zz", "Mouse_Nose", "gp0axis_dx", ""}) {
        g_dp_input_parse_error_text = "";
        EXPECT_EQ(dp_input_parse_input(word), nullptr) << word;
        EXPECT_EQ(g_dp_input_parse_error_text,
                  "\"" + std::string(word) + "\" is not a known input.");
    }
}

TEST_F(InputWords, SuccessLeavesTheErrorTextAlone) {
    g_dp_input_parse_error_text = "earlier";
    EXPECT_NE(dp_input_parse_input("gamepad1_button_1"), nullptr);
    EXPECT_EQ(g_dp_input_parse_error_text, "earlier");
}

TEST_F(InputWords, FormsShareOneValueAndKeyNamesHaveTheirOwn) {
    const auto& map = g_dp_input_parse_inputMap;
    EXPECT_EQ(map.size(), 720u + 356u);
    EXPECT_EQ(map.at("g1b1"), map.at("g1cross"));
    EXPECT_EQ(map.at("g1b1"), map.at("g1face1"));
    EXPECT_EQ(map.at("g2b5"), map.at("g2sbright"));
    EXPECT_EQ(map.at("m1"), map.at("mleft"));
    EXPECT_EQ(map.at("mwu"), map.at("mwheelup"));
    EXPECT_EQ(map.at("g3alx"), map.at("g3alefthor"));
    // The combined words are built from the pad's own axis values.
    const auto& g1x = std::get<dp_input_InLeaf::InBinop>(map.at("g1x")->kind);
    EXPECT_EQ(g1x.left, map.at("g1apx"));
    EXPECT_EQ(g1x.right, map.at("g1alx"));
    // Each dpad direction has a value of its own.
    EXPECT_NE(map.at("g1pright"), map.at("g1apx"));
    EXPECT_EQ(map.at("g1pright"), map.at("g1pr"));
    // Several names of one key are several values.
    EXPECT_NE(map.at("esc"), map.at("escape"));
    EXPECT_EQ(dp_input_parse_input("ESCAPE"), map.at("escape"));
}

}  // namespace

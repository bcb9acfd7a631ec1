// Named control tables: definition order, names, messages, and reading values out of a state.
#include "input_fixture.h"
#include "lockstep/state.h"

namespace {

using Controls = InputTest;

// A state as the poll leaves it, without the poll.
std::shared_ptr<dp_state> state_of(std::vector<double> buttons, std::vector<double> axes = {},
                                   std::vector<double> positions = {}) {
    auto s = std::make_shared<dp_state>();
    s->buttons = std::move(buttons);
    s->axes = std::move(axes);
    s->positions = std::move(positions);
    return s;
}

TEST_F(Controls, TheGamesButtons) {
    define_game_buttons();
    EXPECT_EQ(g_dp_button_count, 10);
    for (int i = 0; i < 10; ++i) {
        const GameButton& b = kGameButtons[i];
        EXPECT_EQ(g_dp_button_map.at(b.id), i);
        EXPECT_EQ(dp_button_get_name(b.id), b.name);
        EXPECT_EQ(dp_button_get_input(b.id), b.input);
        EXPECT_EQ(g_dp_button_nodes[i]->text, b.input);
        EXPECT_NE(g_dp_button_nodes[i]->tree, g_dp_input_node_zeroLeaf) << b.input;
        EXPECT_DOUBLE_EQ(g_dp_button_isAsync[i], b.id == 10 ? 1 : 0);
    }
    EXPECT_EQ(g_dp_button_map.at(7), 5);  // Jump before Restart
    EXPECT_EQ(g_dp_button_map.at(5), 6);
    EXPECT_EQ(dp_button_get_name(6), "");
    EXPECT_EQ(dp_button_get_input(6), "");
    EXPECT_EQ(dp_button_find("jump"), 7);
    EXPECT_EQ(dp_button_find("JUMP"), 7);
    EXPECT_EQ(dp_button_find("JUMP", false), std::nullopt);
    EXPECT_EQ(dp_button_find("Jump", 0), 7);
    EXPECT_EQ(dp_button_find("Fly"), std::nullopt);
}

TEST_F(Controls, DefaultNamesCountByDefinitionOrder) {
    dp_button_define(10);
    dp_button_define(20, "");
    dp_button_define(30);
    dp_axis_define(0);
    dp_pos_define(0, -1, 1);
    EXPECT_EQ(dp_button_get_name(10), "Button 1");
    EXPECT_EQ(dp_button_get_name(20), "Button 2");
    EXPECT_EQ(dp_button_get_name(30), "Button 3");
    EXPECT_EQ(dp_button_find("button 2"), 20);
    EXPECT_EQ(dp_axis_get_name(0), "Axis 1");  // axis 0 after button 0 is no duplicate
    EXPECT_EQ(dp_pos_get_name(0), "Position 1");
    dp_button_set_name(20, "");
    EXPECT_EQ(dp_button_get_name(20), "");
    EXPECT_EQ(dp_button_find(""), 20);
    dp_button_set_name(99, "x");  // nothing, silently
    EXPECT_EQ(dp_button_find("x"), std::nullopt);
    EXPECT_TRUE(take_lines().empty());
}

TEST_F(Controls, Messages) {
    define_game_buttons();
    dp_axis_define(1, "Turn", "g1alx");
    dp_pos_define(2, 0, 100, "Aim", "mx");
    take_lines();
    dp_button_define(4, "Other", "y");
    dp_axis_define(1);
    dp_pos_define(2, 0, 1);
    dp_button_define_async(6);
    dp_axis_define_async(6);
    dp_pos_define_async(6);
    EXPECT_EQ(take_lines(), (std::vector<std::string>{
                                "A button with id '4' already exists!",
                                "An axis with id '1' already exists!",
                                "A position with id \"2\" already exists!",
                                "There is no button with id \"6\"!",
                                "There is no axis with id \"6\"!",
                                "There is no position with id \"6\"!",
                            }));
    // The first definitions stay as they were.
    EXPECT_EQ(g_dp_button_count, 10);
    EXPECT_EQ(dp_button_get_name(4), "Shoot");
    EXPECT_EQ(dp_button_get_input(4), "x|g1b3");
    EXPECT_EQ(g_dp_axis_count, 1);
    EXPECT_EQ(g_dp_pos_count, 1);
    EXPECT_DOUBLE_EQ(g_dp_pos_max[0], 100);
    EXPECT_EQ(g_dp_button_names.size(), 10u);
    EXPECT_EQ(g_dp_axis_steps.size(), 1u);
}

TEST_F(Controls, LocalOnlyFlag) {
    define_game_buttons();
    dp_button_define_async(4);
    EXPECT_DOUBLE_EQ(g_dp_button_isAsync[4], 1);
    dp_button_define_async(4, false);
    EXPECT_DOUBLE_EQ(g_dp_button_isAsync[4], 0);
}

TEST_F(Controls, RetrieveReadsTheCell) {
    define_game_buttons();
    dp_axis_define(0, "Walk", "", 0.5);
    dp_axis_define(1, "Free", "", 0);
    dp_pos_define(0, 5, 9);
    std::vector<double> buttons(10, 0);
    buttons[5] = 1;  // Jump
    const auto s = state_of(buttons, {0, 0}, {7});
    take_lines();
    EXPECT_DOUBLE_EQ(dp_button_retrieve(s, 7), 1);
    EXPECT_DOUBLE_EQ(dp_button_retrieve(s, 5), 0);
    EXPECT_DOUBLE_EQ(dp_pos_retrieve(s, 0), 7);
    EXPECT_DOUBLE_EQ(dp_button_retrieve(nullptr, 7), 0);  // a state not made yet

    const std::pair<double, double> walk[] = {{0.4999, 0},          {-0.3, 0},      {0.5, 0.5},
                                              {0.499999, 0.499999}, {-0.75, -0.75}, {0.6, 0.6}};
    for (const auto& [v, want] : walk) {
        s->axes = {v, v};
        EXPECT_DOUBLE_EQ(dp_axis_retrieve(s, 0), want) << v;
        EXPECT_DOUBLE_EQ(dp_axis_retrieve(s, 1), v) << v;
    }
    EXPECT_TRUE(take_lines().empty());

    EXPECT_DOUBLE_EQ(dp_button_retrieve(s, 6), 0);
    EXPECT_DOUBLE_EQ(dp_axis_retrieve(s, 6), 0);
    EXPECT_DOUBLE_EQ(dp_pos_retrieve(s, 6), 0);
    EXPECT_EQ(take_lines(), (std::vector<std::string>{"\"6\" is not a known button. ",
                                                      "\"6\" is not a known axis. ",
                                                      "\"6\" is not a known position. "}));
    g_dp_debug_warnings = 0;
    EXPECT_DOUBLE_EQ(dp_button_retrieve(s, 6), 0);
    EXPECT_TRUE(take_lines().empty());
}

TEST_F(Controls, SetInputLeavesTheNodeUntilAPollUsesIt) {
    dp_axis_define(3, "Steer", "g1alx");
    dp_axis_set_input(3, "g1arx");
    EXPECT_EQ(dp_axis_get_input(3), "g1arx");
    EXPECT_EQ(dp_axis_get_node(3)->text, "g1alx");
    dp_input_node_exec_expr(dp_axis_get_node(3), dp_axis_get_input(3));
    EXPECT_EQ(dp_axis_get_node(3)->text, "g1arx");
    EXPECT_EQ(dp_axis_get_node(4), nullptr);
    dp_pos_set_input(9, "mx");  // nothing, silently
    EXPECT_EQ(dp_pos_get_input(9), "");
}

TEST_F(Controls, ABadDefaultStillDefinesTheButton) {
    dp_button_define(1, "Broken", "left|");
    dp_button_define(2, "Worse", "left||zz");
    EXPECT_EQ(g_dp_button_count, 2);
    EXPECT_NE(g_dp_button_nodes[0]->tree, g_dp_input_node_zeroLeaf);
    EXPECT_EQ(g_dp_button_nodes[1]->tree, g_dp_input_node_zeroLeaf);
}

}  // namespace

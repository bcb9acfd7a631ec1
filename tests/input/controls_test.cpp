// Named control tables: definition order, names and messages.
#include "input_fixture.h"

namespace {

using Controls = InputTest;

// Buttons live in parallel arrays by position, and g_dp_button_map turns an id into that position.
// The loop checks that both views agree with kGameButtons, entry by entry.
TEST_F(Controls, TheGamesButtons) {
    define_game_buttons();
    EXPECT_EQ(g_dp_button_count, 10);
    for (int i = 0; i < 10; ++i) {
        const GameButton& b = kGameButtons[i];
        EXPECT_EQ(g_dp_button_map.at(b.id), i);
        EXPECT_EQ(dp_button_get_name(b.id), b.name);
        EXPECT_EQ(dp_button_get_input(b.id), b.input);
        EXPECT_EQ(g_dp_button_nodes[i]->text, b.input);
        // A text that fails to parse leaves the shared zero leaf as its tree, so a different tree
        // means the default binding was understood.
        EXPECT_NE(g_dp_button_nodes[i]->tree, g_dp_input_node_zeroLeaf) << b.input;
        EXPECT_DOUBLE_EQ(g_dp_button_isAsync[i], b.id == 10 ? 1 : 0);
    }
    EXPECT_EQ(g_dp_button_map.at(7), 5);  // Jump before Restart
    EXPECT_EQ(g_dp_button_map.at(5), 6);
    // Id 6 is not defined. Lookups by an unknown id give an empty text and no error.
    EXPECT_EQ(dp_button_get_name(6), "");
    EXPECT_EQ(dp_button_get_input(6), "");
    EXPECT_EQ(dp_button_find("jump"), 7);
    EXPECT_EQ(dp_button_find("JUMP"), 7);
    // Matching ignores letter case unless the second argument is false; then "JUMP" no longer
    // finds "Jump".
    EXPECT_EQ(dp_button_find("JUMP", false), std::nullopt);
    EXPECT_EQ(dp_button_find("Jump", 0), 7);
    EXPECT_EQ(dp_button_find("Fly"), std::nullopt);
}

// A default name takes its number from the position plus one and not from the id: id 20 is defined
// second and becomes "Button 2". An empty name counts as none given. Buttons, axes and positions
// are numbered separately.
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
    // Unlike at definition, an empty name set later is kept as it is, and a search for the empty
    // text then finds this button.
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
    // Drops whatever the definitions above have logged, so the list below holds the six messages
    // of the failing calls alone.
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
    // The refused second definition asked for a maximum of 1; 100 shows that the first range was
    // kept.
    EXPECT_DOUBLE_EQ(g_dp_pos_max[0], 100);
    // The parallel arrays must not grow on a refused definition, or later entries would no longer
    // line up with their positions.
    EXPECT_EQ(g_dp_button_names.size(), 10u);
    EXPECT_EQ(g_dp_axis_steps.size(), 1u);
}

TEST_F(Controls, LocalOnlyFlag) {
    define_game_buttons();
    dp_button_define_async(4);
    // This array is indexed by position, not by id. The two agree for button 4, but not for
    // buttons 5 and 7.
    EXPECT_DOUBLE_EQ(g_dp_button_isAsync[4], 1);
    dp_button_define_async(4, false);
    EXPECT_DOUBLE_EQ(g_dp_button_isAsync[4], 0);
}

// Setting an input replaces only the stored text. The node keeps the old text, and with it the old
// tree, until dp_input_node_exec_expr is given the new one and parses it.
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

// A trailing operator is dropped, so "left|" still gets a working tree. "left||zz" cannot be
// parsed and reads from the zero leaf, yet the button is defined and counted, which keeps the
// positions of later buttons.
TEST_F(Controls, ABadDefaultStillDefinesTheButton) {
    dp_button_define(1, "Broken", "left|");
    dp_button_define(2, "Worse", "left||zz");
    EXPECT_EQ(g_dp_button_count, 2);
    EXPECT_NE(g_dp_button_nodes[0]->tree, g_dp_input_node_zeroLeaf);
    EXPECT_EQ(g_dp_button_nodes[1]->tree, g_dp_input_node_zeroLeaf);
}

}  // namespace

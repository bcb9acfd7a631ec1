/*
 * Compares the settings after start-up with those after the game's own configuration. The
 * fixture's dp_init supplies the library's defaults, and dp_setup then overrides part of them,
 * registers the handlers and defines the buttons. Values that dp_setup leaves alone are checked
 * too, so an accidental override shows up. The remaining tests cover the type table, small value
 * helpers and the debug switches.
 */
#include "lockstep/setup.h"

#include "input/globals.h"
#include "input/input_fixture.h"
#include "lockstep/init.h"
#include "lockstep/records.h"
#include "lockstep_fixture.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// Empty handlers with distinct addresses, so the tests can check that each one landed in its own
// global.
void on_text(const std::string&, double, double) {}
void on_error(const std::string&, const std::string&, double) {}
void on_start() {}
void on_step() {}
void on_desync() {}
void on_departure(int) {}

using LibrarySetup = LockstepTest;

// Reads what dp_init leaves, since this test does not call dp_setup. The two slot counts of 2, for
// example, become 4 in the game's configuration.
TEST_F(LibrarySetup, LibraryDefaultsBeforeTheGameConfigures) {
    EXPECT_DOUBLE_EQ(g_dp_framerate, 30);
    EXPECT_DOUBLE_EQ(g_dp_frequency, 5);
    EXPECT_DOUBLE_EQ(g_dp_flow_delay, 3);
    EXPECT_DOUBLE_EQ(g_dp_lobby_slot_count_default, 2);
    EXPECT_DOUBLE_EQ(g_dp_lobby_slot_count_max, 2);
    EXPECT_EQ(g_dp_player_local_alias, "Player");
    EXPECT_DOUBLE_EQ(g_dp_hub_port, 5394);
    EXPECT_DOUBLE_EQ(g_dp_flow_deactivationMode, 1);
    EXPECT_FALSE(g_dp_flow_detect_desyncs);
    EXPECT_TRUE(g_dp_lobby_allow_empty_slots);
    EXPECT_EQ(g_dp_button_count, 0);
    EXPECT_EQ(g_dp_axis_count, 0);
    EXPECT_EQ(g_dp_pos_count, 0);
    EXPECT_TRUE(g_dp_button_map.empty());
    EXPECT_TRUE(g_dp_button_names.empty());
    EXPECT_TRUE(g_dp_pos_min.empty());
    EXPECT_TRUE(g_dp_player_list.empty());
    EXPECT_EQ(rt::buffer_get_size(g_dp_out), 1024);
    ASSERT_NE(mt_dp_state, nullptr);
    EXPECT_EQ(mt_dp_state->id, 59);
    EXPECT_EQ(mt_dp_input_InLeaf->kind, dp_kind_enum);
    EXPECT_EQ(mt_type_enum->kind, dp_kind_class);
}

TEST_F(LibrarySetup, EpsilonSwitchesAtStartUp) {
    // A tiny epsilon comes first so that the change made by dp_init is visible. The two numbers
    // differ by 0.000005, which is more than 1e-10 but within the start-up epsilon of 0.00001.
    rt::math_set_epsilon(1e-10);
    EXPECT_FALSE(rt::eq(1.0, 1.000005));
    EXPECT_TRUE(rt::truthy(0.6));
    dp_init();
    EXPECT_TRUE(rt::eq(1.0, 1.000005));
    EXPECT_TRUE(rt::truthy(0.6));
    // Truth does not mean "not zero" here: 0.4 is false and 0.6 is true, under either epsilon in
    // the case of 0.6.
    EXPECT_FALSE(rt::truthy(0.4));
}

TEST_F(LibrarySetup, GameConfiguration) {
    dp_game_handlers h;
    h.lobby_text = on_text;
    h.lobby_error = on_error;
    h.start = on_start;
    h.step = on_step;
    h.desync = on_desync;
    h.departure = on_departure;
    dp_setup(h);

    EXPECT_EQ(g_dp_game_name, "Varrowick Linux");
    EXPECT_DOUBLE_EQ(g_dp_game_version, 1294);
    EXPECT_DOUBLE_EQ(g_dp_lobby_slot_count_default, 4);
    EXPECT_DOUBLE_EQ(g_dp_lobby_slot_count_min, 1);
    EXPECT_DOUBLE_EQ(g_dp_lobby_slot_count_max, 4);
    EXPECT_FALSE(rt::truthy(g_dp_debug_packets));
    EXPECT_FALSE(rt::truthy(g_dp_debug_frames));
    EXPECT_TRUE(rt::truthy(g_dp_debug_rel));
    EXPECT_TRUE(rt::truthy(g_dp_debug_state));
    EXPECT_TRUE(rt::truthy(g_dp_debug_warnings));
    EXPECT_EQ(g_dp_lobby_on_message, on_text);
    EXPECT_EQ(g_dp_lobby_on_error, on_error);
    // The fixture had already put its own start handler here, so this also shows that dp_setup
    // replaces an earlier one.
    EXPECT_EQ(g_dp_flow_on_start, on_start);
    EXPECT_EQ(g_dp_flow_on_frame, on_step);
    EXPECT_EQ(g_dp_flow_on_desync, on_desync);
    EXPECT_EQ(g_dp_player_on_departure, on_departure);
    EXPECT_TRUE(g_dp_flow_detect_desyncs);
    EXPECT_DOUBLE_EQ(g_dp_framerate, 50);
    EXPECT_DOUBLE_EQ(g_dp_frequency, 2);
    // Left to the library's defaults.
    EXPECT_DOUBLE_EQ(g_dp_flow_delay, 3);
    EXPECT_TRUE(g_dp_flow_drop_on_desync);
    EXPECT_EQ(g_dp_flow_on_state_hash, nullptr);
    EXPECT_EQ(g_dp_flow_on_input, nullptr);
    EXPECT_EQ(g_dp_flow_on_end, nullptr);
    EXPECT_EQ(g_dp_lobby_on_start, nullptr);
    EXPECT_EQ(g_dp_lobby_on_arrival, nullptr);
    EXPECT_EQ(g_dp_lobby_on_departure, nullptr);
    EXPECT_EQ(g_dp_lobby_on_buffer, nullptr);
    EXPECT_TRUE(g_dp_lobby_allow_empty_slots);
    EXPECT_FALSE(g_dp_text_use_async);
    EXPECT_FALSE(g_dp_use_tcp);
}

TEST_F(LibrarySetup, ControlOrderIsTheWireOrder) {
    dp_setup();
    const GameButton* want = kGameButtons;
    ASSERT_EQ(g_dp_button_count, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(g_dp_button_ids[i], want[i].id) << i;
        EXPECT_EQ(g_dp_button_names[i], want[i].name) << i;
        EXPECT_EQ(g_dp_button_inputs[i], want[i].input) << i;
        // The map leads from a button's id to its index in the parallel arrays. The index follows
        // the order of definition, so reordering the definitions changes what is sent.
        EXPECT_EQ(g_dp_button_map.at(want[i].id), i);
        EXPECT_EQ(rt::truthy(g_dp_button_isAsync[i]), i == 9) << "only Chat is local";
    }
    // No button has id 6 although index 6 exists, so an id must go through the map and cannot
    // serve as an index.
    EXPECT_EQ(g_dp_button_map.count(6), 0u);
    EXPECT_EQ(g_dp_axis_count, 0);
    EXPECT_EQ(g_dp_pos_count, 0);
}

TEST(Records, TypeTableAndValues) {
    const struct {
        int id;
        const char* name;
    } want[] = {
        {0, "array"},
        {19, "dp_net_adapter"},
        {20, "dp_net_platformadapter"},
        {36, "dp_hub_link"},
        {40, "dp_player"},
        {41, "dp__Player_ActivePlayerIterator"},
        {47, "dp_input_InLeaf"},
        {48, "dp_input_node"},
        {52, "dp_input_adapter"},
        {57, "dp_scheme"},
        {59, "dp_state"},
        {63, "dp_link"},
        {64, "dp_link_relpacket"},
        {90, "type_class"},
        {91, "type_enum"},
    };
    // A fatal check, because the loop below indexes the table by the length of the expected list.
    ASSERT_EQ(dp_type_table.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(dp_type_table[i].id, want[i].id);
        EXPECT_EQ(dp_type_table[i].name, want[i].name);
        // The search returns the address of the table's own entry, not a copy.
        EXPECT_EQ(dp_type_find(want[i].id), &dp_type_table[i]);
    }
    // Ids have gaps: 42 lies between 41 and 47, and an unknown id gives null, which callers have
    // to test for.
    EXPECT_EQ(dp_type_find(42), nullptr);

    EXPECT_TRUE(dp_type_vector__new(0, 0).empty());
    EXPECT_EQ(dp_type_vector__new(3, -1), (dp_type_vector{-1, -1, -1}));
    // Presence is what counts, not the value: 0.0 and an empty string are defined, and only the
    // empty optional is not.
    EXPECT_EQ(is_defined(std::optional<double>(0.0)), 1);
    EXPECT_EQ(is_defined(std::optional<std::string>("")), 1);
    EXPECT_EQ(is_defined(std::optional<double>()), 0);
}

TEST_F(LibrarySetup, DebugSwitchDefaults) {
    // Each switch is first set to the opposite of its default, so a value that dp_debug_init
    // failed to write would be noticed.
    g_dp_debug_packets = g_dp_debug_frames = true;
    g_dp_debug_warnings = g_dp_debug_state = g_dp_debug_rel = false;
    dp_debug_init();
    EXPECT_EQ((std::vector<double>{g_dp_debug_packets, g_dp_debug_warnings, g_dp_debug_state,
                                   g_dp_debug_rel, g_dp_debug_frames}),
              (std::vector<double>{0, 1, 1, 1, 0}));
}

}  // namespace

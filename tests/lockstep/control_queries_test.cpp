// Control queries over scripted room steps and lock-step frames, polls through control schemes,
// and every default binding of the game read against scripted devices.
#include <functional>
#include <map>
#include <set>

#include "input/input_fixture.h"
#include "lockstep/control_queries.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/state.h"

namespace {

constexpr double kLeft = 0, kRight = 1, kUp = 2, kDown = 3, kShoot = 4, kRestart = 5, kJump = 7,
                 kConfirm = 8, kBack = 9, kChat = 10;

// Not "Queries": the core's other queries (queries_test.cpp) run on another fixture.
class ControlQueries : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        // Library start-up leaves no live state and no match running.
        g_dp_flow_is_active = false;
        g_dp_input_async0.reset();
        g_dp_input_async1.reset();
        g_dp_player_list.clear();
        define_game_buttons();
    }
    void TearDown() override {
        g_dp_flow_is_active = false;
        g_dp_player_list.clear();
        InputTest::TearDown();
    }

    // One room step outside a match: devices latched, then the library's input service.
    static void room_step() {
        step();
        dp_input_update();
    }

    static dp_state_ref buttons_state(std::initializer_list<double> down_ids) {
        dp_state_ref s = dp_state_create();
        for (double id : down_ids) s->buttons[static_cast<std::size_t>(g_dp_button_map.at(id))] = 1;
        return s;
    }
};

TEST_F(ControlQueries, AHeldKeyIsPressedInOneStepAndReleasedOnce) {
    std::vector<int> pressed, released, held, restart_pressed;
    for (int t = 0; t < 12; ++t) {
        if (t == 3) rt::devices_key('Z', true);
        if (t == 9) rt::devices_key('Z', false);
        room_step();
        if (dp_button_pressed(0, kJump) > 0.5) pressed.push_back(t);
        if (dp_button_released(0, kJump) > 0.5) released.push_back(t);
        if (dp_button_check(0, kJump) > 0.5) held.push_back(t);
        if (dp_mbutton_pressed(kRestart) > 0.5) restart_pressed.push_back(t);
        EXPECT_DOUBLE_EQ(dp_button_check(1, kJump), 0);  // slot 1 reads 0 outside a match
        EXPECT_DOUBLE_EQ(dp_button_pressed(1, kJump), 0);
    }
    EXPECT_EQ(pressed, (std::vector<int>{3}));
    EXPECT_EQ(released, (std::vector<int>{9}));
    EXPECT_EQ(held, (std::vector<int>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(restart_pressed, (std::vector<int>{3}));
}

TEST_F(ControlQueries, BeforeTheFirstUpdateThereIsNothingToRead) {
    key('Z', true);
    EXPECT_EQ(g_dp_input_async0, nullptr);
    EXPECT_DOUBLE_EQ(dp_button_check(0, kJump), 0);
    EXPECT_DOUBLE_EQ(dp_button_pressed(0, kJump), 0);
    dp_input_update();
    EXPECT_DOUBLE_EQ(dp_button_check(0, kJump), 1);
    EXPECT_DOUBLE_EQ(dp_button_check_async(0, kJump), 1);
    EXPECT_DOUBLE_EQ(dp_button_previous(0, kJump), 0);
}

TEST_F(ControlQueries, OutsideAMatchSchemesAreIgnoredAndOnlySlotZeroAnswers) {
    dp_pos_define(0, 5, 9, "Aim", "");
    auto p = dp_player_create();
    p->inputScheme = dp_scheme_create();
    dp_scheme_set_button(p->inputScheme, kJump, "space");
    g_dp_player_list = {p, p};
    rt::devices_key(rt::vk_space, true);
    rt::devices_key('Z', true);
    room_step();
    EXPECT_DOUBLE_EQ(dp_button_check(0, kJump), 1);  // Z, the default
    rt::devices_key('Z', false);
    room_step();
    EXPECT_DOUBLE_EQ(dp_button_check(0, kJump), 0);  // space is the scheme's, not read here
    EXPECT_DOUBLE_EQ(dp_button_check(1, kJump), 0);
    EXPECT_DOUBLE_EQ(dp_pos_value(1, 0), 0);  // even though 0 lies outside 5 .. 9
    // Slot 0 within the epsilon reads the live state, where an empty binding hands back the
    // previous value, which the poll adds: 0 + 0 held to 5, then 5 + 5 held to 9.
    EXPECT_DOUBLE_EQ(dp_pos_value(0.000001, 0), 9);
}

TEST_F(ControlQueries, InAMatchEverySlotReadsItsPlayersStates) {
    auto p0 = dp_player_create();
    auto p2 = dp_player_create();
    p0->currentState = buttons_state({kJump, kShoot});
    p0->previousState = buttons_state({kShoot});
    p0->polled = buttons_state({kLeft});
    p0->polledPrevious = buttons_state({});
    p2->currentState = buttons_state({});
    p2->previousState = buttons_state({kJump});
    g_dp_player_list = {p0, nullptr, p2};
    g_dp_flow_is_active = true;

    EXPECT_DOUBLE_EQ(dp_button_check(0, kJump), 1);
    EXPECT_DOUBLE_EQ(dp_button_pressed(0, kJump), 1);
    EXPECT_DOUBLE_EQ(dp_button_pressed(0, kShoot), 0);  // held from the frame before
    EXPECT_DOUBLE_EQ(dp_button_released(0, kShoot), 0);
    EXPECT_DOUBLE_EQ(dp_button_released(2, kJump), 1);
    EXPECT_DOUBLE_EQ(dp_button_released(2, kShoot), 0);
    EXPECT_DOUBLE_EQ(dp_button_check_async(0, kLeft), 1);
    EXPECT_DOUBLE_EQ(dp_button_pressed_async(0, kLeft), 1);
    EXPECT_DOUBLE_EQ(dp_button_check(0, kLeft), 0);        // not yet played
    EXPECT_DOUBLE_EQ(dp_button_check_async(2, kLeft), 0);  // a remote player's polls stay clear
    for (double slot : {1.0, -1.0, 3.0, 100.0}) {
        EXPECT_DOUBLE_EQ(dp_button_check(slot, kJump), 0) << slot;
        EXPECT_DOUBLE_EQ(dp_button_previous(slot, kJump), 0) << slot;
        EXPECT_DOUBLE_EQ(dp_button_released(slot, kJump), 0) << slot;
    }
    EXPECT_DOUBLE_EQ(dp_button_check(0.9, kJump), 1);  // a slot is truncated toward zero
    EXPECT_DOUBLE_EQ(dp_mbutton_pressed(kJump), 1);    // the lowest occupied slot: 0

    g_dp_player_list = {nullptr, nullptr, p2};
    EXPECT_DOUBLE_EQ(dp_mbutton_pressed(kJump), 0);
    p2->currentState = buttons_state({kBack});
    p2->previousState = nullptr;  // before the first frame advance
    EXPECT_DOUBLE_EQ(dp_mbutton_pressed(kBack), 1);
    EXPECT_DOUBLE_EQ(dp_button_previous(2, kBack), 0);
    g_dp_player_list = {nullptr, nullptr};
    EXPECT_DOUBLE_EQ(dp_mbutton_pressed(kBack), 0);  // no occupied slot
}

TEST_F(ControlQueries, UnknownIdsWarnPerRead) {
    g_dp_flow_is_active = true;
    auto p = dp_player_create();
    p->currentState = buttons_state({});
    p->previousState = buttons_state({});
    g_dp_player_list = {p};
    take_lines();
    EXPECT_DOUBLE_EQ(dp_button_pressed(0, 6), 0);
    EXPECT_EQ(take_lines().size(), 1u);  // the previous value is not read
    EXPECT_DOUBLE_EQ(dp_button_released(0, 6), 0);
    EXPECT_EQ(take_lines().size(), 2u);
}

TEST_F(ControlQueries, AxesHonourTheirDeadZone) {
    dp_axis_define(0, "Walk", "g1alx");
    pad_on();
    rt::devices_pad_axis(0, rt::gp_axislh, 0.45);
    room_step();
    EXPECT_DOUBLE_EQ(dp_axis_value(0, 0), 0);
    EXPECT_DOUBLE_EQ(dp_axis_value_async(0, 0), 0);
    rt::devices_pad_axis(0, rt::gp_axislh, -0.75);
    room_step();
    EXPECT_DOUBLE_EQ(dp_axis_value(0, 0), -0.75);
    EXPECT_DOUBLE_EQ(dp_axis_previous(0, 0), 0);  // 0.45 lies inside the dead zone
    EXPECT_DOUBLE_EQ(dp_axis_previous_async(0, 0), 0);
}

TEST_F(ControlQueries, PositionsFollowThePointerWithinTheirRange) {
    dp_pos_define(0, 0, 500, "Aim", "mx");
    rt::devices_mouse_move(60, 0);
    step();
    dp_input_next();  // the latch of the step before
    room_step();
    EXPECT_DOUBLE_EQ(dp_pos_value(0, 0), 256);
    rt::devices_mouse_move(240, 0);
    step();
    dp_input_next();
    room_step();
    EXPECT_DOUBLE_EQ(dp_pos_value(0, 0), 500);
    EXPECT_DOUBLE_EQ(dp_pos_previous(0, 0), 256);
    EXPECT_DOUBLE_EQ(dp_pos_value_async(0, 0), 500);
    EXPECT_DOUBLE_EQ(dp_pos_previous_async(0, 0), 256);
}

TEST_F(ControlQueries, AfterAMatchTheLiveStateResumes) {
    rt::devices_key('Z', true);
    room_step();
    EXPECT_DOUBLE_EQ(dp_button_pressed(0, kJump), 1);
    g_dp_flow_is_active = true;
    rt::devices_key(rt::vk_enter, true);
    for (int t = 0; t < 5; ++t) room_step();  // the live state stands still
    g_dp_flow_is_active = false;
    room_step();
    EXPECT_DOUBLE_EQ(dp_button_pressed(0, kJump), 0);     // held since before the match
    EXPECT_DOUBLE_EQ(dp_button_pressed(0, kConfirm), 1);  // pressed during it, still held
}

TEST_F(ControlQueries, TheWheelIsSummedInEveryStepAlsoInAMatch) {
    g_dp_flow_is_active = true;
    for (int t = 0; t < 3; ++t) {
        rt::devices_mouse_wheel(1, 0);
        room_step();
    }
    dp_input_next();
    EXPECT_DOUBLE_EQ(g_dp_mouse_wheelDelta, 3);
}

// --- Polls through control schemes, as a local player's frame polls them ---

std::set<double> pressed_ids(const dp_state& s) {
    std::set<double> ids;
    for (int i = 0; i < g_dp_button_count; ++i) {
        if (s.buttons[static_cast<std::size_t>(i)] > 0.5)
            ids.insert(g_dp_button_ids[static_cast<std::size_t>(i)]);
    }
    return ids;
}

// A press let go before any poll saw it down counts as a press at the next poll, whichever
// steps it went down and up in: outside a match every room step polls, in a match the poll of
// each frame (two room steps here). A key held across polls reads as it always did.
TEST_F(ControlQueries, APressLetGoBetweenTwoPollsIsPressedAtTheNextPoll) {
    const auto tap = [] {
        rt::devices_key('Z', true);
        rt::devices_key('Z', false);
    };
    tap();
    room_step();
    EXPECT_DOUBLE_EQ(dp_button_pressed(0, kJump), 1);
    room_step();
    EXPECT_DOUBLE_EQ(dp_button_released(0, kJump), 1);
    room_step();
    EXPECT_DOUBLE_EQ(dp_button_check(0, kJump), 0);

    g_dp_flow_is_active = true;
    const auto scheme = dp_scheme_create();
    dp_state_ref state = dp_state_create();
    // One frame: two room steps, something done before the one numbered at, then the poll.
    const auto frame = [&](int at, const std::function<void()>& act) {
        for (int t = 0; t < 2; ++t) {
            if (t == at) act();
            room_step();
        }
        dp_input_next();
        dp_state_poll(*state, scheme, 0);
        return pressed_ids(*state).count(kJump) == 1;
    };
    const auto nothing = [] {};
    EXPECT_TRUE(frame(0, tap));  // in the step between two polls
    EXPECT_FALSE(frame(0, nothing));
    EXPECT_TRUE(frame(1, tap));  // in the poll's own step
    EXPECT_FALSE(frame(0, nothing));
    EXPECT_TRUE(frame(1, [] {  // down in a step between two polls, up in the poll's own step
        rt::devices_key('Z', true);
        room_step();
        rt::devices_key('Z', false);
    }));
    EXPECT_FALSE(frame(0, nothing));
    EXPECT_TRUE(frame(0, [&] {  // two taps in one frame are one press
        tap();
        room_step();
        tap();
    }));
    EXPECT_FALSE(frame(0, nothing));
    EXPECT_TRUE(frame(1, [] { rt::devices_key('Z', true); }));  // held across polls
    EXPECT_TRUE(frame(0, nothing));
    EXPECT_FALSE(frame(0, [] { rt::devices_key('Z', false); }));
    EXPECT_FALSE(frame(0, nothing));
}

TEST_F(ControlQueries, SchemeTextsOverrideTheDefaultsAndTheEmptyTextKeepsTheValue) {
    const auto s = dp_scheme_create();
    dp_state_ref state = dp_state_create();
    key('Z', true);
    dp_state_poll(*state, s, 0);
    EXPECT_EQ(pressed_ids(*state), (std::set<double>{kJump, kRestart}));  // a new scheme: defaults

    dp_scheme_set_button(s, kJump, "space");
    EXPECT_EQ(dp_scheme_get_button_node(s, kJump)->text, "");
    dp_state_poll(*state, s, 0);
    EXPECT_EQ(pressed_ids(*state), (std::set<double>{kRestart}));
    EXPECT_EQ(dp_scheme_get_button_node(s, kJump)->text, "space");  // parsed at the poll

    dp_scheme_set_button(s, kRestart, "");  // holds its previous value: down
    key('Z', false);
    dp_state_poll(*state, s, 0);
    EXPECT_EQ(pressed_ids(*state), (std::set<double>{kRestart}));
    dp_state_ref fresh = dp_state_create();
    key('Z', true);
    dp_state_poll(*fresh, s, 0);
    EXPECT_EQ(pressed_ids(*fresh), (std::set<double>{}));  // and never goes down from 0

    dp_scheme_set_button(s, kRestart, "zz|z");  // does not parse: reads 0
    dp_state_poll(*state, s, 0);
    EXPECT_EQ(pressed_ids(*state), (std::set<double>{}));

    dp_scheme_set_button(s, kRestart, std::nullopt);  // back to the default
    dp_state_poll(*state, s, 0);
    EXPECT_EQ(pressed_ids(*state), (std::set<double>{kRestart}));
}

// The default control-scheme file, section by section (name, then key = value).
using Section = std::vector<std::pair<std::string, std::string>>;
const std::vector<Section> kDefaultControls = {
    {{"name", "Default"},
     {"left", "Left|-gamepad1x"},
     {"right", "Right|+gamepad1x"},
     {"up", "Up|-gamepad1y"},
     {"down", "Down|+gamepad1y"},
     {"jump", "Z|Y|W|Up|gamepad1b1"},
     {"shoot", "X|gamepad1b3"},
     {"restart", "Enter|Z|gamepad1b1"},
     {"confirm", "Enter|gamepad1b1"},
     {"back", "Escape|gamepad1b8"},
     {"chat", "T"}},
    {{"name", "Keyboard"},
     {"left", "Left"},
     {"right", "Right"},
     {"up", "Up"},
     {"down", "Down"},
     {"jump", "Z|Y|W|Up"},
     {"shoot", "X"},
     {"restart", "Enter|Z"},
     {"confirm", "Enter"},
     {"back", "Escape"}},
    {{"name", "Gamepad 1"},
     {"left", "-gamepad1x"},
     {"right", "+gamepad1x"},
     {"up", "-gamepad1y"},
     {"down", "+gamepad1y"},
     {"jump", "gamepad1b1"},
     {"shoot", "gamepad1b3"},
     {"restart", "gamepad1b1"},
     {"confirm", "gamepad1b1"},
     {"back", "gamepad1b8"}},
    {{"name", "Gamepad 2"},
     {"left", "-gamepad2x"},
     {"right", "+gamepad2x"},
     {"up", "-gamepad2y"},
     {"down", "+gamepad2y"},
     {"jump", "gamepad2b1"},
     {"shoot", "gamepad2b3"},
     {"restart", "gamepad2b1"},
     {"confirm", "gamepad2b1"},
     {"back", "gamepad2b8"}},
};

// A scheme filled as the game's start-up fills one from a section: each key that is a button's
// lower-case name sets that button's text.
std::shared_ptr<dp_scheme> scheme_of(const Section& section) {
    auto s = dp_scheme_create();
    for (double id = 0; id <= 10; ++id) {
        const std::string key = rt::string_lower(dp_button_get_name(id));
        for (const auto& [k, v] : section) {
            if (k == key) dp_scheme_set_button(s, id, v);
        }
    }
    return s;
}

TEST_F(ControlQueries, EveryDefaultBindingParses) {
    for (const GameButton& b : kGameButtons) {
        EXPECT_EQ(dp_input_node_set_expr(dp_input_node_create(), b.input), "") << b.input;
    }
    for (const Section& section : kDefaultControls) {
        for (const auto& [k, v] : section) {
            if (k == "name") continue;
            EXPECT_EQ(dp_input_node_set_expr(dp_input_node_create(), v), "") << v;
        }
    }
}

// What each scripted input presses, with the defaults (no scheme) and with each default scheme.
TEST_F(ControlQueries, EveryDefaultBindingReadsItsInputs) {
    for (int p = 0; p < 2; ++p) pad_on(p);
    struct Action {
        const char* what;
        std::function<void(bool)> hold;
    };
    const auto k = [](int code) { return [code](bool on) { rt::devices_key(code, on); }; };
    const auto stick = [](int pad, int axis, double v) {
        return [=](bool on) { rt::devices_pad_axis(pad, axis, on ? v : 0); };
    };
    const auto button = [](int pad, int b) {
        return [=](bool on) { rt::devices_pad_button(pad, b, on); };
    };
    const std::vector<Action> actions = {
        {"left", k(rt::vk_left)},
        {"right", k(rt::vk_right)},
        {"up", k(rt::vk_up)},
        {"down", k(rt::vk_down)},
        {"z", k('Z')},
        {"y", k('Y')},
        {"w", k('W')},
        {"x", k('X')},
        {"enter", k(rt::vk_enter)},
        {"escape", k(rt::vk_escape)},
        {"t", k('T')},
        {"p1 stick left", stick(0, rt::gp_axislh, -0.9)},
        {"p1 stick right", stick(0, rt::gp_axislh, 0.9)},
        {"p1 stick up", stick(0, rt::gp_axislv, -0.9)},
        {"p1 stick down", stick(0, rt::gp_axislv, 0.9)},
        {"p1 stick nudged", stick(0, rt::gp_axislh, -0.3)},
        {"p1 dpad left", button(0, rt::gp_padl)},
        {"p1 dpad up", button(0, rt::gp_padu)},
        {"p1 b1", button(0, rt::gp_face1)},
        {"p1 b3", button(0, rt::gp_face3)},
        {"p1 b4", button(0, rt::gp_face4)},
        {"p1 b8", button(0, rt::gp_shoulderlb)},
        {"p2 stick left", stick(1, rt::gp_axislh, -0.9)},
        {"p2 stick up", stick(1, rt::gp_axislv, -0.9)},
        {"p2 b1", button(1, rt::gp_face1)},
        {"p2 b8", button(1, rt::gp_shoulderlb)},
    };
    using Ids = std::set<double>;
    const Ids none;
    // Per action: pressed with the defaults, then with schemes 0 (Default), 1 (Keyboard),
    // 2 (Gamepad 1) and 3 (Gamepad 2).
    const std::map<std::string, std::vector<Ids>> want = {
        {"left", {{kLeft}, {kLeft}, {kLeft}, none, none}},
        {"right", {{kRight}, {kRight}, {kRight}, none, none}},
        {"up", {{kUp, kJump}, {kUp, kJump}, {kUp, kJump}, none, none}},
        {"down", {{kDown}, {kDown}, {kDown}, none, none}},
        {"z", {{kJump, kRestart}, {kJump, kRestart}, {kJump, kRestart}, none, none}},
        {"y", {none, {kJump}, {kJump}, none, none}},
        {"w", {none, {kJump}, {kJump}, none, none}},
        {"x", {{kShoot}, {kShoot}, {kShoot}, none, none}},
        {"enter", {{kRestart, kConfirm}, {kRestart, kConfirm}, {kRestart, kConfirm}, none, none}},
        {"escape", {{kBack}, {kBack}, {kBack}, none, none}},
        {"t", {{kChat}, {kChat}, {kChat}, {kChat}, {kChat}}},  // no scheme but the first binds chat
        {"p1 stick left", {{kLeft}, {kLeft}, none, {kLeft}, none}},
        {"p1 stick right", {{kRight}, {kRight}, none, {kRight}, none}},
        {"p1 stick up", {{kUp, kJump}, {kUp}, none, {kUp}, none}},
        {"p1 stick down", {{kDown}, {kDown}, none, {kDown}, none}},
        {"p1 stick nudged", {none, none, none, none, none}},
        {"p1 dpad left", {{kLeft}, {kLeft}, none, {kLeft}, none}},
        {"p1 dpad up", {{kUp, kJump}, {kUp}, none, {kUp}, none}},
        {"p1 b1",
         {{kJump, kRestart, kConfirm},
          {kJump, kRestart, kConfirm},
          none,
          {kJump, kRestart, kConfirm},
          none}},
        {"p1 b3", {{kShoot}, {kShoot}, none, {kShoot}, none}},
        {"p1 b4", {{kBack}, none, none, none, none}},
        {"p1 b8", {none, {kBack}, none, {kBack}, none}},
        {"p2 stick left", {none, none, none, none, {kLeft}}},
        {"p2 stick up", {none, none, none, none, {kUp}}},
        {"p2 b1", {none, none, none, none, {kJump, kRestart, kConfirm}}},
        {"p2 b8", {none, none, none, none, {kBack}}},
    };
    std::vector<std::shared_ptr<dp_scheme>> schemes_to_try = {nullptr};
    for (const Section& section : kDefaultControls) schemes_to_try.push_back(scheme_of(section));

    for (const Action& a : actions) {
        a.hold(true);
        step();
        for (std::size_t i = 0; i < schemes_to_try.size(); ++i) {
            dp_state_ref s = dp_state_create();
            dp_state_poll(*s, schemes_to_try[i], 0);
            EXPECT_EQ(pressed_ids(*s), want.at(a.what)[i])
                << a.what << " with scheme " << int(i) - 1;
        }
        a.hold(false);
        step();
    }
}

}  // namespace

// Player placement at room start, the counters above the players, and departures.
#include "game/multiplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hud/chat.h"
#include "game/callbacks.h"
#include "game/player.h"
#include "game_fixture.h"
#include "lockstep/player.h"
#include "runtime/graphics_assets.h"

namespace {

using gametest::GameWorld;
using gametest::rm_test_level;

// Asks for a room from inside a step of the game.
class Goer : public rt::Instance {
  public:
    // -1 means no request. The value is static, so it outlives a test, and the fixture's SetUp has
    // to put it back.
    static inline int target = -1;
    void on_step() override {
        if (target >= 0) rt::room_goto(target);
        // Cleared in every step, so one request leads to one room change.
        target = -1;
    }
};
constexpr int obj_goer = 990;

class Placement : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        // Persistent, so the one instance made in SetUp lives on through the room changes of a
        // test.
        rt::object_register<Goer>({.index = obj_goer, .name = "Goer", .persistent = true});
        Goer::target = -1;
        rt::assets_load_graphics();
        start_named("Ann");
        rt::instance_create(0, 0, obj_goer);
        ASSERT_TRUE(dp_host(-1));  // four slots, this machine in slot 0
    }
    // Fills a lobby slot by hand, without a second machine: the entry carries this machine's own
    // uid, and only the alias tells it apart.
    static void occupy(int slot, const std::string& alias) {
        dp_player_ref p = dp_player_create();
        p->uid = g_dp_local_uid;
        p->alias = alias;
        g_dp_player_list.at(slot) = p;
    }
    // (slot, x) of every Player, by slot.
    static std::vector<std::pair<double, double>> players() {
        std::vector<std::pair<double, double>> out;
        for (rt::Instance* i : rt::instances_of(obj_Player)) {
            const auto& p = static_cast<const Player&>(*i);
            out.emplace_back(p.dp_index, p.x);
            // Placement has to move the start position along with x. The y stays at the 100 the
            // room gave its Player.
            EXPECT_EQ(p.xstart, p.x);
            EXPECT_EQ(p.y, 100);
        }
        // Sorted by slot, so the comparisons don't depend on the order in which the instances were
        // created.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The change of room is carried out by the step that follows the request. A failed assertion
    // here ends only this helper, not the test that called it.
    static void enter_level() {
        rt::room_goto(rm_test_level);
        step();
        ASSERT_EQ(rt::room(), rm_test_level);
    }
};

using Slots = std::vector<std::pair<double, double>>;

// The row is centred on the room's own x of 120, with the lowest slot rightmost. For n players the
// first stands at 120 + 8 * (n - 1) and each next one 16 further left: three give 136, 120, 104.
// Empty slots leave no gap, so slots 0 and 2 stand at 128 and 112.
TEST_F(Placement, OnePlayerPerOccupiedSlotSixteenPixelsApart) {
    const struct {
        std::vector<int> extra_slots;
        Slots expected;
    } cases[] = {
        {{}, {{0, 120}}},
        {{2}, {{0, 128}, {2, 112}}},
        {{1, 2}, {{0, 136}, {1, 120}, {2, 104}}},
        {{1, 2, 3}, {{0, 144}, {1, 128}, {2, 112}, {3, 96}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.size());
        // Drops what the case before put in; slot 0 stays filled from the hosting in SetUp.
        for (int s = 1; s < 4; ++s) g_dp_player_list.at(s) = nullptr;
        for (int s : c.extra_slots) occupy(s, "P" + std::to_string(s));
        enter_level();
        EXPECT_EQ(players(), c.expected);
        // The room's own Player keeps the lowest slot.
        EXPECT_EQ(static_cast<const Player*>(rt::instances_of(obj_Player).front())->dp_index, 0);
        for (rt::Instance* i : rt::instances_of(obj_Player)) EXPECT_EQ(i->alarm[7], 1);
        // Leaves for a room without Players, so the next case enters the level afresh.
        rt::room_goto(rm_menu);
        step();
    }
}

TEST_F(Placement, WithNoOccupiedSlotTheRoomsPlayerStaysPut) {
    g_dp_player_list.at(0) = nullptr;
    enter_level();
    EXPECT_EQ(players(), (Slots{{0, 120}}));
}

// Slot 1 is filled as well, yet the room places no Player, and occupied slots alone must not
// create one.
TEST_F(Placement, MenuRoomsHaveNoPlayersToPlace) {
    occupy(1, "Bea");
    rt::room_goto(rm_data);
    step();
    EXPECT_EQ(rt::instance_number(obj_Player), 0);
}

TEST_F(Placement, TheCounterFollowsTheMarkers) {
    enter_level();
    Player& p = *rt::first<Player>();
    p.mycrates = 3;
    p.mykills = 5;
    p.mydeaths = 2;
    EXPECT_EQ(multiplay_counter_text(p), "");
    const int coop = rt::instance_create(0, 0, obj_CoopMode);
    EXPECT_EQ(multiplay_counter_text(p), "3");
    // The co-op marker goes before the versus one comes, so the two are not tested together.
    rt::instance_destroy(coop);
    rt::instance_create(0, 0, obj_VersusMode);
    EXPECT_EQ(multiplay_counter_text(p), "5");
    // The versus marker is still in the room here, so the text turning from 5 to 2 shows that the
    // katana marker takes precedence.
    rt::instance_create(0, 0, obj_KatanaMode);
    EXPECT_EQ(multiplay_counter_text(p), "2");
}

TEST_F(Placement, ADepartureInAMatchWaitsForTheNextPlayedFrame) {
    occupy(1, "Bea");
    ASSERT_TRUE(dp_start());
    // In a match the game asks for rooms in its own steps, which run only in played frames.
    Goer::target = rm_test_level;
    step(4);
    ASSERT_EQ(rt::room(), rm_test_level);
    while (!g_dp_flow_gameIsActivated) step();
    ASSERT_EQ(rt::instance_number(obj_Player), 2);
    dp_handle_departure(1);
    // The news may come while the game is frozen: nothing happens yet.
    EXPECT_EQ(rt::instance_number(obj_Player), 2);
    // The message must still name Bea although her slot is empty by the time the next frame plays,
    // so the alias has to be taken during dp_handle_departure.
    g_dp_player_list.at(1) = nullptr;  // the link layer empties the slot
    step();
    while (!g_dp_flow_gameIsActivated) step();
    EXPECT_EQ(rt::instance_number(obj_Player), 1);
    EXPECT_EQ(static_cast<const Player*>(rt::instances_of(obj_Player).front())->dp_index, 0);
    bool said = false;
    for (const chat_row& r : g_chat_grid) said = said || r.text == "Bea has left the game.";
    EXPECT_TRUE(said);
}

TEST_F(Placement, ADepartureOutsideAMatchIsToldAtOnce) {
    occupy(1, "Bea");
    dp_handle_departure(1);
    // No step runs between the call and this check, so the line has to be written by the call
    // itself.
    EXPECT_EQ(g_chat_grid[0].text, "Bea has left the game.");
}

}  // namespace

// Freezing the game world between lock-step frames, in each freeze mode, in a real world with
// the host object and two game instances.
#include <algorithm>

#include "flow_fixture.h"

namespace flowtest {
namespace {

class FlowFreeze : public FlowWorld {
  protected:
    void SetUp() override {
        FlowWorld::SetUp();
        ms = all_movers();
        ASSERT_EQ(ms.size(), 2u);
        host = rt::instances_of(obj_host).at(0)->id();
    }
    // Which of the two game instances are awake, and whether the host is.
    std::vector<bool> awake() const {
        return {rt::instance_get(ms[0]->id()) != nullptr, rt::instance_get(ms[1]->id()) != nullptr,
                rt::instance_get(host) != nullptr};
    }
    std::vector<Mover*> ms;
    int host = rt::noone;
};

TEST_F(FlowFreeze, FreezingAndUnfreezingTwiceChangesNothing) {
    struct Case {
        double mode;
        std::vector<bool> frozen;  // movers and host while frozen
        bool drawing_while_frozen;
    };
    const Case cases[] = {
        {1, {false, false, true}, false},
        {2, {false, false, true}, false},
        {0, {true, true, true}, true},
        {3, {true, true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        dp_flow_changeDeactivationMode(c.mode);
        for (int round = 0; round < 2; ++round) {
            dp_flow_deactivateGame();
            dp_flow_deactivateGame();
            EXPECT_FALSE(g_dp_flow_gameIsActivated);
            EXPECT_EQ(awake(), c.frozen);
            EXPECT_EQ(rt::draw_is_enabled(), c.drawing_while_frozen);
            dp_flow_activateGame();
            dp_flow_activateGame();
            EXPECT_TRUE(g_dp_flow_gameIsActivated);
            EXPECT_EQ(awake(), (std::vector<bool>{true, true, true}));
            EXPECT_TRUE(rt::draw_is_enabled());
        }
    }
}

TEST_F(FlowFreeze, FrozenWorldRunsOnlyTheHost) {
    dp_flow_deactivateGame();
    steps(3);
    for (Mover* m : ms) {
        EXPECT_EQ(m->begin_steps + m->steps + m->draws + m->alarms, 0);
    }
    dp_flow_activateGame();
    step();
    for (Mover* m : ms) {
        EXPECT_EQ(m->steps, 1);
        EXPECT_EQ(m->draws, 1);
    }
}

TEST_F(FlowFreeze, ModeTwoKeepsTheGamesOwnDeactivations) {
    dp_flow_changeDeactivationMode(2);
    rt::instance_deactivate_object(ms[1]->id());
    dp_flow_deactivateGame();
    // The record holds the instances that were awake, the host left out.
    EXPECT_EQ(g_dp_flow_deactivationList, (std::vector<double>{static_cast<double>(ms[0]->id())}));
    dp_flow_activateGame();
    EXPECT_EQ(awake(), (std::vector<bool>{true, false, true}));
    // The un-freeze leaves the record alone.
    EXPECT_EQ(g_dp_flow_deactivationList.size(), 1u);
}

TEST_F(FlowFreeze, ModeOneWakesEverything) {
    rt::instance_deactivate_object(ms[1]->id());
    dp_flow_deactivateGame();
    dp_flow_activateGame();
    EXPECT_EQ(awake(), (std::vector<bool>{true, true, true}));
}

TEST_F(FlowFreeze, ModeChangeWhileFrozenRefreezesUnderTheNewMode) {
    rt::instance_deactivate_object(ms[1]->id());
    dp_flow_deactivateGame();
    dp_flow_changeDeactivationMode(2);
    // Un-frozen under mode 1 (which woke the game's own sleeper too), frozen again under 2.
    EXPECT_FALSE(g_dp_flow_gameIsActivated);
    EXPECT_EQ(awake(), (std::vector<bool>{false, false, true}));
    std::vector<double> expect = {static_cast<double>(ms[0]->id()),
                                  static_cast<double>(ms[1]->id())};
    EXPECT_EQ(g_dp_flow_deactivationList, expect);
    // The same mode again does nothing.
    g_dp_flow_deactivationList.clear();
    dp_flow_changeDeactivationMode(2);
    EXPECT_TRUE(g_dp_flow_deactivationList.empty());
    EXPECT_FALSE(g_dp_flow_gameIsActivated);
}

TEST_F(FlowFreeze, ModeZeroOnlyMovesTheFlag) {
    dp_flow_changeDeactivationMode(0);
    dp_flow_deactivateGame();
    EXPECT_FALSE(g_dp_flow_gameIsActivated);
    EXPECT_TRUE(rt::draw_is_enabled());
    // Switching to mode 1 while "frozen" un-freezes under 0 (nothing) and freezes under 1.
    dp_flow_changeDeactivationMode(1);
    EXPECT_EQ(awake(), (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(rt::draw_is_enabled());
}

}  // namespace
}  // namespace flowtest

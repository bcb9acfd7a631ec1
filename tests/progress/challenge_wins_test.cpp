// The challenge rooms can be won: the bot that looks ahead takes the goal crate under each
// room's rules (from a seed it wins with); the run then holds exactly the goal, the carrier
// holds the challenge's number, the countdown of challenge 4 is gone and the room stays.
#include "challenges_fixture.h"
#include "game/player.h"
#include "levels/crates.h"
#include "levels/director.h"

namespace progresstest {
namespace {

// The weapon a challenge holds every player to after its Step, -1 for none.
double forced_weapon(int n) {
    return n == 7 ? 0 : n == 9 ? 5 : n == 11 ? 4 : -1;
}

struct WinCase {
    int challenge;
    int seed;
};

class ChallengeWin : public ChallengeWorld, public ::testing::WithParamInterface<WinCase> {
  protected:
    // The bot plays until it wins (a carrier is made), the player is gone or the steps run
    // out; the weapon rule is checked after every step. True on a win.
    bool play_to_win(long long steps) {
        const int n = GetParam().challenge;
        for (long long i = 0; i < steps; ++i) {
            lookahead_step();
            if (rt::instance_exists(obj_challengewin)) return true;
            if (!rt::instance_exists(obj_Player)) return false;
            if (forced_weapon(n) >= 0) {
                for (Player* p : all<Player>()) EXPECT_EQ(p->wep, forced_weapon(n)) << now;
            }
        }
        return false;
    }
};

TEST_P(ChallengeWin, TheBotCanWinIt) {
    const auto [n, seed] = GetParam();
    rt::random_set_seed(seed);
    enter_challenge(n);
    ASSERT_TRUE(play_to_win(n == 4 ? 1100 : 6000))
        << "lost at step " << now << " with " << crates() << " crates";
    if (n < 12) {
        EXPECT_EQ(crates(), challenge_goal(n));
    }
    EXPECT_EQ(rt::first<challengewin>()->level, n);
    const int room = rt::room();
    step(100);
    EXPECT_EQ(rt::room(), room) << "a win leaves the player in the room";
    EXPECT_EQ(count<Timer>(), 0) << "the goal crate stops the countdown";
}

INSTANTIATE_TEST_SUITE_P(Challenges, ChallengeWin,
                         ::testing::Values(WinCase{1, 2}, WinCase{2, 1}, WinCase{3, 1},
                                           WinCase{4, 1}, WinCase{5, 1}, WinCase{6, 4},
                                           WinCase{7, 6}, WinCase{8, 2}, WinCase{9, 3},
                                           WinCase{10, 3}, WinCase{11, 1}, WinCase{12, 1}),
                         [](const auto& info) { return challenge_room_name(info.param.challenge); });

}  // namespace
}  // namespace progresstest

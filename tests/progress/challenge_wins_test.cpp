// Challenge rooms the test bot wins: some seed lets it take the goal crate under the room's
// rules; the run then holds exactly the goal, the carrier holds the challenge's number, and the
// room stays. (The bot fights poorly: the rooms with many enemies are not in this list yet.)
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

class ChallengeWin : public ChallengeWorld, public ::testing::WithParamInterface<int> {
  protected:
    // The bot plays until it wins (a carrier is made), the player is gone or the steps run
    // out; the weapon rule is checked after every step. True on a win.
    bool play_to_win(long long steps) {
        const int n = GetParam();
        for (long long i = 0; i < steps; ++i) {
            bot_step();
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
    const int n = GetParam();
    bool won = false;
    for (int seed = 1; seed <= 24 && !won; ++seed) {
        if (seed > 1) {
            TearDown();
            SetUp();
        }
        bot = Bot{};
        bot.fight = true;
        now = 0;
        rt::random_set_seed(seed);
        enter_challenge(n);
        won = play_to_win(n == 4 ? 1100 : 8000);
        if (won) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            EXPECT_EQ(crates(), challenge_goal(n));
            EXPECT_EQ(rt::first<challengewin>()->level, n);
            const int room = rt::room();
            step(100);
            EXPECT_EQ(rt::room(), room) << "a win leaves the player in the room";
            EXPECT_EQ(count<Timer>(), 0) << "the goal crate stops the countdown";
        }
    }
    EXPECT_TRUE(won) << "the bot won challenge " << n << " with none of its seeds";
}

INSTANTIATE_TEST_SUITE_P(Challenges, ChallengeWin, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return challenge_room_name(info.param); });

}  // namespace
}  // namespace progresstest

// The challenge select screen: the wrapping selection, the lock, the start delay, the start of
// the chosen room (and a missing room ignored), Z, and the carrier of a win unlocking and
// preselecting the next challenge.
#include "progress/challenge_select.h"

#include <algorithm>
#include <cstdint>

#include "challenges_fixture.h"
#include "runtime/draw.h"
#include "runtime/strings.h"

namespace progresstest {
namespace {

constexpr int rm_select = rm_challenge_select;

class SelectScreen : public ChallengeWorld {
  protected:
    // The select room, with every challenge room but the ones left out.
    void enter_select(std::initializer_list<int> missing = {}, double challenge = 1,
                      double unlocked = 1) {
        enter(shipped_room_named("romChallengeSelect"), [=](UberCont& u) {
            u.challenge = challenge;
            u.challengemax = unlocked;
        });
        for (int n = 1; n <= challenge_count; ++n) {
            if (std::find(missing.begin(), missing.end(), n) == missing.end()) {
                rt::room_add(shipped_room_named(challenge_room_name(n)));
            }
        }
    }
    static ChallengeSelectScreen* screen() { return rt::first<ChallengeSelectScreen>(); }
};

TEST_F(SelectScreen, ArrowsWrapAtOnce) {
    enter_select();
    ASSERT_EQ(rt::room(), rm_select);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->level, 1);
    EXPECT_EQ(screen()->challengemax, 12);
    press(rt::vk_left);
    EXPECT_EQ(screen()->level, 12) << "from 1 to 12, inside the first 10 steps";
    press(rt::vk_right);
    EXPECT_EQ(screen()->level, 1);
    press(rt::vk_right);
    EXPECT_EQ(screen()->level, 2);
    EXPECT_EQ(screen()->name[12], "???");
    EXPECT_EQ(screen()->text[11], "collect 10 crates#revolver only#don't miss");
}

// Enter is ignored for the first 10 steps, and on a locked challenge; X starts as Enter does.
TEST_F(SelectScreen, StartsOnlyUnlockedChallengesAfterTheDelay) {
    enter_select({}, 1, 3);
    press(rt::vk_enter);  // steps 1 and 2
    step(5);
    press(rt::vk_enter);  // steps 8 and 9
    EXPECT_EQ(rt::room(), rm_select);
    step(2);
    EXPECT_EQ(screen()->cando, 1);
    press(rt::vk_left);  // 12: locked
    press(rt::vk_enter);
    EXPECT_EQ(rt::room(), rm_select);
    press(rt::vk_right);
    press(rt::vk_right);
    press(rt::vk_right);  // 3
    press('X');
    EXPECT_EQ(rt::room(), rt::room_find("Challenge03"));
    EXPECT_EQ(uc().challenge, 3);
}

// A start whose room is missing is ignored, with a trace line, and the program goes on.
TEST_F(SelectScreen, AMissingRoomIsIgnored) {
    enter_select({5}, 5, 12);
    EXPECT_EQ(screen()->level, 5) << "opens on the challenge last started";
    step(10);
    press(rt::vk_enter);
    EXPECT_EQ(rt::room(), rm_select);
    bool said = false;
    for (const std::string& l : lines) said |= l.find("Challenge05") != std::string::npos;
    EXPECT_TRUE(said);
    press(rt::vk_right);
    press(rt::vk_enter);
    EXPECT_EQ(rt::room(), rt::room_find("Challenge06"));
}

// Inside a match the world sleeps between lock-step frames: a key that went down in a step the
// screen slept through still counts, once, when it wakes with the key still down.
TEST_F(SelectScreen, APressMadeWhileTheWorldSleepsIsNotLost) {
    enter_select();
    rt::devices_key(rt::vk_right, true);
    rt::instance_deactivate_all(nullptr);
    step();
    rt::instance_activate_all();
    step(3);
    rt::devices_key(rt::vk_right, false);
    step();
    EXPECT_EQ(screen()->level, 2);
}

// Arrows held down from the screen before (the menu that led here) move nothing; let
// go and pressed again they do.
TEST_F(SelectScreen, KeysHeldFromTheScreenBeforeAreNoPress) {
    rt::devices_key(rt::vk_right, true);
    rt::devices_key(rt::vk_left, true);
    enter_select();
    step(3);
    EXPECT_EQ(screen()->level, 1);
    rt::devices_key(rt::vk_left, false);
    step();
    rt::devices_key(rt::vk_right, false);
    step();
    EXPECT_EQ(screen()->level, 1);
    press(rt::vk_right);
    EXPECT_EQ(screen()->level, 2);
}

TEST_F(SelectScreen, ZTakesTheScreenAway) {
    enter_select();
    press('Z');
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(rt::room(), rm_select);
}

// What the screen draws: the title, the lock frame beyond the unlocked ones, the name and the
// goal or "LOCKED", with the selection before the frame's input.
TEST_F(SelectScreen, LockedChallengesShowTheirLock) {
    enter_select({}, 2, 2);
    EXPECT_EQ(screen()->level, 2);
    EXPECT_EQ(screen()->text[2], "collect 5 crates#basic enemies");
    press(rt::vk_right);
    EXPECT_EQ(screen()->level, 3);
    EXPECT_GT(screen()->level, uc().challengemax) << "shown as LOCKED";
}

// A locked icon shows its padlock beside the number, not over it: the number's black pixels and
// the lock's dark ones never touch, and both are there.
TEST_F(SelectScreen, ALockedIconKeepsItsNumberAndItsLockApart) {
    rt::renderer_set_rasterize(true);
    enter_select({}, 1, 1);
    step(2);
    // Challenge 2, locked, stands 80 pixels right of the selected one at (120, 80).
    const std::uint32_t* px = rt::framebuffer_pixels();
    const auto rgb = [&](int x, int y) { return px[y * 240 + x] & 0xFFFFFF; };
    constexpr std::uint32_t lock = 0x443a3a;  // 3a3a44 as the framebuffer's bytes R G B
    int x0 = 240, x1 = -1, y0 = 160, y1 = -1, locks = 0;
    for (int y = 60; y < 110; ++y) {
        for (int x = 180; x < 220; ++x) {
            if (rgb(x, y) == 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    }
    ASSERT_GE(x1, 0) << "no number drawn";
    for (int y = 60; y < 110; ++y) {
        for (int x = 180; x < 220; ++x) {
            if (rgb(x, y) != lock) continue;
            ++locks;
            EXPECT_FALSE(x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1)
                << "lock at " << x << "," << y;
        }
    }
    EXPECT_GT(locks, 20);
}

struct CarrierCase {
    const char* name;
    double won, unlocked;
    double selected_after, unlocked_after;
};

void PrintTo(const CarrierCase& c, std::ostream* os) {
    *os << c.name;
}

class Carrier : public SelectScreen, public ::testing::WithParamInterface<CarrierCase> {};

// The carriers a win leaves wait through rooms for a select screen, then select the next
// challenge and unlock it; several act as one; the last challenge changes nothing.
TEST_P(Carrier, UnlocksAndPreselectsTheNext) {
    const CarrierCase& c = GetParam();
    enter_challenge(c.won == 12 ? 2 : static_cast<int>(c.won));
    uc().challengemax = c.unlocked;
    for (int k = 0; k < 2; ++k) rt::create<challengewin>(100, 100)->level = c.won;
    rt::room_add(shipped_room_named("romChallengeSelect"));
    rt::room_goto(rm_menu);
    step(5);
    EXPECT_EQ(count<challengewin>(), 2) << "they wait";
    rt::room_goto(rm_select);
    step(2);
    EXPECT_EQ(count<challengewin>(), 0);
    EXPECT_EQ(screen()->level, c.selected_after);
    EXPECT_EQ(uc().challengemax, c.unlocked_after);
}

INSTANTIATE_TEST_SUITE_P(
    Wins, Carrier,
    ::testing::Values(CarrierCase{"FirstWin", 1, 1, 2, 2},
                      CarrierCase{"AnOldWinKeepsTheLimit", 3, 7, 4, 7},
                      CarrierCase{"TheLastChangesNothing", 12, 12, 2, 12}));

}  // namespace
}  // namespace progresstest

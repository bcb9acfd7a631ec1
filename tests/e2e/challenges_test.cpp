// The tutorial and the challenges in the real program, driven by input scripts: Play > HowTo
// opens the tutorial room with its first hint and its door, Escape leaves it for the main menu;
// Play > Challenges opens the select screen, which shows the lock beyond challenge 1 and starts
// challenge 1's room.
#include <algorithm>
#include <string>

#include "e2e/scripted_run.h"

namespace {

using e2e::hold;
using e2e::Picture;
using e2e::tap;

// Pixels of the picture within the box whose colour is within `tol` of rgb in each channel.
int count_colour(const Picture& p, int x0, int y0, int x1, int y1, std::uint32_t rgb,
                 int tol = 8) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const std::uint32_t c = p.at(x, y);
            bool near = true;
            for (int s = 0; s < 24; s += 8) {
                const int a = static_cast<int>((c >> s) & 0xFF), b = static_cast<int>((rgb >> s) & 0xFF);
                near = near && std::abs(a - b) <= tol;
            }
            n += near ? 1 : 0;
        }
    }
    return n;
}

// The narrowest margin of tile between a tile's number (black, centred on x) and the tile's
// frame, left or right, over the number's rows: the pixels of `fill` between them.
int number_margin(const Picture& p, int x, std::uint32_t fill) {
    int least = 99;
    for (int y = 71; y <= 84; ++y) {
        int lo = -1, hi = -1;
        for (int i = x - 16; i <= x + 16; ++i) {
            if (p.at(i, y) != 0) continue;
            if (lo < 0) lo = i;
            hi = i;
        }
        if (lo < 0) continue;
        int left = 0, right = 0;
        while (p.at(lo - 1 - left, y) == fill) ++left;
        while (p.at(hi + 1 + right, y) == fill) ++right;
        least = std::min({least, left, right});
    }
    return least;
}

class Challenges : public e2e::ScriptedRun {};

// Play (step 10), Up twice to HowTo, Enter (step 24): the tutorial room.
TEST_F(Challenges, HowToOpensTheTutorialAndEscapeLeavesIt) {
    const std::string script = tap(10, "enter") + tap(16, "up") + tap(20, "up") +
                               tap(24, "enter") + hold(200, "escape");
    const e2e::Outcome o = play(script, 260, {22, 150});
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture menu = picture(22), tutorial = picture(150), back = picture(259);
    // The closed door's planks stand at the right of the floor (the view starts at 10, 10).
    EXPECT_GT(count_colour(tutorial, 203, 116, 220, 140, 0xa0703c), 40);
    EXPECT_EQ(count_colour(menu, 203, 116, 220, 140, 0xa0703c), 0);
    // The first hint, in black across the middle, over the hall.
    EXPECT_GT(count_colour(tutorial, 60, 66, 180, 80, 0x000000, 4), 40);
    EXPECT_EQ(count_colour(back, 203, 116, 220, 140, 0xa0703c), 0) << "back in the main menu";
}

// Play, Up to Challenges, Enter: the select screen; Right shows challenge 2 locked; Left and
// Enter start challenge 1, whose crate count shows over its room.
TEST_F(Challenges, TheSelectScreenStartsTheFirstChallenge) {
    const std::string script = tap(10, "enter") + tap(16, "up") + tap(20, "enter") +
                               hold(60, "right") + hold(80, "left") + hold(100, "enter");
    const e2e::Outcome o = play(script, 200, {50, 75, 95, 199});
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture first = picture(50), locked = picture(75), selected = picture(95);
    // The icon in the middle: open (warm) for challenge 1, locked (grey) for challenge 2.
    EXPECT_GT(count_colour(first, 110, 70, 130, 90, 0xe8c078), 100);
    EXPECT_GT(count_colour(locked, 110, 70, 130, 90, 0x9a9aa4), 100);
    EXPECT_EQ(count_colour(locked, 110, 70, 130, 90, 0xe8c078), 0);
    EXPECT_GT(count_colour(selected, 110, 70, 130, 90, 0xe8c078), 100);
    // The numbers stand clear of the tiles' frames: "01" open, "02" beside it locked.
    EXPECT_GE(number_margin(first, 120, 0xe8c078), 2);
    EXPECT_GE(number_margin(first, 200, 0x9a9aa4), 2);
    // Challenge 1's room: no select icons any more.
    const Picture room = picture(199);
    EXPECT_EQ(count_colour(room, 0, 60, 239, 100, 0xe8c078), 0);
}

}  // namespace

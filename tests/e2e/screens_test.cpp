// The real program's screens, run headless from a clean save folder: the studio splash after
// the first-run name entry, in its dark, lit and burning frames, and the main menu after it.
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "e2e/picture.h"

namespace {

using e2e::count_white;
using e2e::load_png;
using e2e::Picture;

int count_colour(const Picture& p, std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t c : p.rgb) n += c == colour;
    return n;
}
// White pixels in rows y0..y1: the studio's name stands at y 120.
int white_in_rows(const Picture& p, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = 0; x < p.width; ++x) n += p.at(x, y) == 0xFFFFFF;
    }
    return n;
}

// The mean brightness of the left edge of rows top..bottom, where no menu text stands: the
// menu's dark band shows there, against the same rows without it.
double edge_brightness(const Picture& p, int top, int bottom) {
    double sum = 0;
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < 30; ++x) {
            const std::uint32_t c = p.at(x, y);
            sum += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
            ++n;
        }
    }
    return sum / n;
}
// The main page's item rows, 18 pixels apart from y 40: Play 0, Stats 1, ..., Credits 3.
int item_top(int k) {
    return 40 + 18 * k;
}

std::string tap(int step, const std::string& key) {
    return std::to_string(step) + " down " + key + "\n" + std::to_string(step + 1) + " up " +
           key + "\n";
}

class Screens : public e2e::ProgramTest {
  protected:
    e2e::Outcome play(const std::string& script, int steps, const std::vector<int>& shots) {
        std::vector<std::string> args = {"--headless", "--unpaced", "--virtual-clock", "--input",
                                         file("in.txt", script), "--steps", std::to_string(steps)};
        for (int s : shots) {
            args.insert(args.end(), {"--screenshot", std::to_string(s), shot(s)});
        }
        return e2e::run(args, home);
    }
    std::string shot(int step) const { return home + "/s" + std::to_string(step) + ".png"; }
    Picture picture(int step) const { return load_png(shot(step)); }
};

TEST_F(Screens, AfterTheFirstNameTheSplashFlashesBurnsAndHandsOverToTheMenu) {
    // Enter in step 5: the splash is made at the end of it, so its step k is step 5 + k.
    const std::string script = file("in.txt", "2 text Ada\n5 down enter\n6 up enter\n");
    const struct {
        int k;
        const char* name;
    } shots[] = {{20, "dark"}, {32, "lit"}, {50, "dark2"}, {72, "lit2"}, {120, "fire"},
                 {206, "last"}, {208, "menu"}};
    std::vector<std::string> args = {"--headless", "--unpaced", "--virtual-clock", "--input",
                                     script,       "--steps",   "220"};
    for (const auto& s : shots) {
        args.insert(args.end(), {"--screenshot", std::to_string(5 + s.k),
                                 home + "/" + s.name + ".png"});
    }
    const e2e::Outcome o = e2e::run(args, home);
    ASSERT_EQ(o.status, 0) << o.err;

    const std::uint32_t stone_lit = 0xC8784A, stone_dark = 0x6A6478;
    for (const char* dark : {"dark", "dark2"}) {
        const Picture p = load_png(home + "/" + dark + ".png");
        ASSERT_EQ(p.width, 240) << dark;
        EXPECT_GT(count_colour(p, stone_dark), 20) << dark;
        EXPECT_EQ(count_colour(p, stone_lit), 0) << dark;
        EXPECT_EQ(count_white(p), 0) << dark;
    }
    for (const char* lit : {"lit", "lit2"}) {
        const Picture p = load_png(home + "/" + lit + ".png");
        EXPECT_GT(count_colour(p, stone_lit), 20) << lit;
        EXPECT_EQ(white_in_rows(p, 115, 145), 0) << lit;  // no name before the fire
    }
    for (const char* burning : {"fire", "last"}) {
        const Picture p = load_png(home + "/" + burning + ".png");
        EXPECT_GT(white_in_rows(p, 115, 145), 50) << burning;  // "OSTRAWEN"
        EXPECT_NE(p.at(3, 159), 0x140810u) << burning;
    }
    // The menu room's backdrop: the rocks along the bottom.
    EXPECT_EQ(load_png(home + "/menu.png").at(3, 159), 0x140810u);
}

TEST_F(Screens, StatisticsPagesWrapTheFirstConfirmWaitsAndTheCharacterIsSavedAtOnce) {
    file("profile.ini", "[profile]\r\nname=\"Zed\"\r\nchar=\"1\"\r\n[general]\r\ncrates=\"123\"\r\n");
    // Stats opens in step 20; Left wraps to UNLOCKS; Confirm 5 steps in is too early, the one
    // in step 40 moves character 1 on to 2; Right wraps back to GENERAL; Back in step 60.
    const std::string script = tap(10, "down") + tap(20, "enter") + tap(22, "left") +
                               tap(25, "enter") + tap(40, "enter") + tap(50, "right") +
                               tap(60, "escape");
    ASSERT_EQ(play(script, 56, {21, 30, 45, 55}).status, 0);
    EXPECT_NE(e2e::read_file(home + "/profile.ini").find("char=\"2\""), std::string::npos);
    // The marker's arrow over the first character (x 30), then over the second (x 48).
    const std::uint32_t marker = 0xFFD070;
    EXPECT_GT(e2e::white_extent(picture(21), 60, 150).first, 0);  // GENERAL's lines
    EXPECT_NE(picture(21).at(30, 67), marker);
    EXPECT_EQ(picture(30).at(30, 67), marker);  // UNLOCKS, on character 1
    EXPECT_NE(picture(45).at(30, 67), marker);
    EXPECT_EQ(picture(45).at(48, 67), marker);  // character 2
    EXPECT_NE(picture(55).at(48, 67), marker);  // GENERAL again

    // Back: the main page with the band on Stats.
    ASSERT_EQ(play(script, 90, {8, 85}).status, 0);
    EXPECT_LT(edge_brightness(picture(85), item_top(1) + 2, item_top(1) + 12),
              0.8 * edge_brightness(picture(8), item_top(1) + 2, item_top(1) + 12));
}

TEST_F(Screens, CreditsDriftUpScrollWithUpAndBackReturnsOnCredits) {
    file("profile.ini", "[profile]\r\nname=\"Zed\"\r\n");
    // Credits opens in step 22; Up is held from step 30 to step 200; Back in step 210.
    const std::string script = tap(10, "down") + tap(14, "down") + tap(18, "down") +
                               tap(22, "enter") + "30 down up\n200 up up\n" + tap(210, "escape");
    ASSERT_EQ(play(script, 240, {8, 25, 150, 235}).status, 0);
    // The title bar's caption; the text still below the screen.
    EXPECT_GT(e2e::white_extent(picture(25), 12, 26).first, 0);
    EXPECT_LT(e2e::white_extent(picture(25), 31, 159).first, 0);
    // Up moves it a pixel per step: 220 - 0.2 x 128 - 0.8 x 120 = 98.4 at step 150.
    EXPECT_LT(e2e::white_extent(picture(150), 31, 97).first, 0);
    EXPECT_GT(e2e::white_extent(picture(150), 99, 106).first, 0);
    // Back: the main page with the band on Credits.
    EXPECT_LT(edge_brightness(picture(235), item_top(3) + 2, item_top(3) + 12),
              0.8 * edge_brightness(picture(8), item_top(3) + 2, item_top(3) + 12));
}

}  // namespace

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

class Screens : public e2e::ProgramTest {};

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

}  // namespace

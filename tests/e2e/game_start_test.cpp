// The real program from a clean save folder: a first run that asks a name, writes the control
// schemes and the profile and reaches the main menu; a returning player; -profile.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "default_controls.h"
#include "e2e/picture.h"
#include "e2e/program_runner.h"

namespace {

using e2e::Outcome;
using e2e::count_white;
using e2e::load_png;
using e2e::Picture;
using e2e::read_file;

// Runs the program headless on the virtual clock with a save folder of its own.
Outcome run(std::vector<std::string> args, const std::string& home) {
    args.insert(args.begin(), {"--headless", "--unpaced", "--virtual-clock"});
    return e2e::run(args, home);
}

class GameStart : public e2e::ProgramTest {
  protected:
    bool exists(const std::string& name) const {
        return std::filesystem::exists(home + "/" + name);
    }
};

TEST_F(GameStart, AFirstRunAsksANameAndReachesTheMenu) {
    // The name as typed, with a blank and punctuation the entry drops, then Enter; the studio
    // splash plays; F11 leaves full screen on the menu and Alt+F4 ends the run there.
    const std::string script = file("in.txt",
                                    "2 text Te st!\n"
                                    "3 text er\n"
                                    "5 down enter\n"
                                    "6 up enter\n"
                                    "230 down f11\n"
                                    "231 up f11\n"
                                    "250 down alt\n"
                                    "251 down f4\n");
    const Outcome o =
        run({"--input", script, "--steps", "700", "--screenshot", "4", home + "/name.png",
             "--screenshot", "220", home + "/menu.png", "--screenshot", "300", home + "/late.png"},
            home);
    ASSERT_EQ(o.status, 0) << o.err;
    // Alt+F4 ended the run long before its 700 steps.
    EXPECT_FALSE(exists("late.png"));

    EXPECT_EQ(read_file(home + "/controls.ini"), default_controls_text);
    EXPECT_EQ(read_file(home + "/profile.ini"), "[profile]\r\nname=\"Tester\"\r\n");
    // The start-up wrote no settings; the toggle wrote its one key.
    EXPECT_EQ(read_file(home + "/settings.ini"), "[graphics]\r\nfullscreen=\"false\"\r\n");
    // Every file was written whole: no temporary name is left behind.
    for (const auto& e : std::filesystem::directory_iterator(home)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }

    // The name entry shows its white text; the menu room shows the main page over its
    // backdrop.
    const Picture name = load_png(home + "/name.png");
    const Picture menu = load_png(home + "/menu.png");
    ASSERT_EQ(name.width, 240);
    ASSERT_EQ(menu.width, 240);
    EXPECT_GT(count_white(name), 50);
    EXPECT_GT(count_white(menu), 50);
    EXPECT_EQ(menu.at(3, 159), 0x140810u);  // the rocks along the bottom
}

TEST_F(GameStart, AReturningPlayerGoesStraightToTheMenu) {
    file("profile.ini", "[profile]\r\nname=\"Zed\"\r\n");
    file("controls.ini", "[0]\r\nname=Mine\r\n");
    const Outcome o = run({"--steps", "10", "--screenshot", "2", home + "/menu.png"}, home);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_GT(count_white(load_png(home + "/menu.png")), 50);
    EXPECT_EQ(read_file(home + "/controls.ini"), "[0]\r\nname=Mine\r\n");
    EXPECT_EQ(read_file(home + "/profile.ini"), "[profile]\r\nname=\"Zed\"\r\n");
}

TEST_F(GameStart, TheLastProfileArgumentChoosesTheFile) {
    const std::string script = file("in.txt", "2 text Bo\n4 down enter\n5 up enter\n");
    const Outcome o =
        run({"-profile", "a.ini", "--input", script, "-profile", "b.ini", "--steps", "20"}, home);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(home + "/b.ini"), "[profile]\r\nname=\"Bo\"\r\n");
    EXPECT_FALSE(exists("a.ini"));
    EXPECT_FALSE(exists("profile.ini"));
}

TEST_F(GameStart, HandEditedSettingsAreReportedAndTheGameStarts) {
    file("settings.ini",
         "[graphics]\r\nscale=\"huge\"\r\nfullscreen=\"maybe\"\r\n[audio]\r\nmusic=\"-3\"\r\n");
    file("controls.ini", "[0]\r\nname=Broken\r\nshoot=X|(((\r\n");
    const Outcome o = run({"--steps", "20"}, home);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("settings.ini: [graphics] scale=\"huge\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("settings.ini: [graphics] fullscreen=\"maybe\""), std::string::npos);
    EXPECT_NE(o.err.find("settings.ini: [audio] music=\"-3\""), std::string::npos);
    EXPECT_NE(o.err.find("controls.ini: [0] shoot="), std::string::npos);
}

}  // namespace

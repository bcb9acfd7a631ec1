// The real program from a clean save folder: a first run that asks a name, writes the control
// schemes and the profile and reaches the main menu; a returning player; -profile.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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
Outcome run(std::vector<std::string> args, const std::string& home, const std::function<void()>& in_child = {}) {
    args.insert(args.begin(), {"--headless", "--unpaced", "--virtual-clock"});
    return e2e::run(args, home, in_child);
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

// A profile damaged by hand: two starts read what is sound and write nothing; the save that
// follows the name entry keeps the damaged file whole beside it and writes the sound part with
// the new name. The damage is said once per run.
TEST_F(GameStart, ADamagedProfileSurvivesTwoStartsAndASave) {
    const std::string damaged = "[profile]\r\n" + std::string(3, '\0') + "name=\"Zed\"\r\nchar=\"2\"\r\n" +
                                "[level0\r\nbest=\"5\"\r\n[level1]\r\nbest=\"7\"\r\n";
    file("profile.ini", damaged);
    file("controls.ini", default_controls_text);
    const Outcome first = run({"--steps", "20"}, home);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(read_file(home + "/profile.ini"), damaged) << "read only: left as it was";
    size_t told = 0;
    for (size_t at = 0; (at = first.err.find("is damaged", at)) != std::string::npos; ++at) ++told;
    EXPECT_EQ(told, 1u) << first.err;

    // The name line was lost, so the name is asked again, and given.
    const std::string script = file("in.txt", "2 text Ann\n4 down enter\n5 up enter\n");
    const Outcome second = run({"--input", script, "--steps", "20"}, home);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(exists("profile.ini.damaged-1")) << second.err;
    EXPECT_EQ(read_file(home + "/profile.ini.damaged-1"), damaged);
    EXPECT_EQ(read_file(home + "/profile.ini"),
              "[profile]\r\nchar=\"2\"\r\nname=\"Ann\"\r\n[level1]\r\nbest=\"7\"\r\n");
    EXPECT_NE(second.err.find("kept whole as"), std::string::npos) << second.err;

    // Sound from now on: the returning player goes straight on, and no copy is added.
    const Outcome third = run({"--steps", "20"}, home);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(third.err.find("damaged"), std::string::npos) << third.err;
    EXPECT_FALSE(exists("profile.ini.damaged-2"));
}

// A run that died mid-save left its temporary files; the next run gets the same process id (as
// in a container) and saves normally, and the leftovers go.
TEST_F(GameStart, ACrashedSaveUnderTheSameProcessIdBlocksNothing) {
    file("controls.ini", default_controls_text);
    const std::string folder = home;
    const auto crashed_earlier = [folder] {
        for (int n = 1; n <= 20; ++n) {
            std::ofstream(folder + "/profile.ini.tmp-" + std::to_string(getpid()) + "-" + std::to_string(n))
                << "[profile]\r\nna";
        }
    };
    const std::string script = file("in.txt", "2 text Bo\n4 down enter\n5 up enter\n");
    const Outcome o = run({"--input", script, "--steps", "20"}, home, crashed_earlier);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(home + "/profile.ini"), "[profile]\r\nname=\"Bo\"\r\n") << o.err;
    for (const auto& e : std::filesystem::directory_iterator(home)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

// A pipe where the profile, the settings or the control schemes should be: the game says so
// and starts (a name entry, default controls) instead of hanging on the pipe.
TEST_F(GameStart, APipeInPlaceOfASaveFileGivesAMessageNotAHang) {
    for (const char* name : {"profile.ini", "settings.ini", "controls.ini"}) {
        for (const char* made : {"profile.ini", "settings.ini", "controls.ini"}) std::filesystem::remove(home + "/" + made);
        ASSERT_EQ(mkfifo((home + "/" + name).c_str(), 0600), 0) << name;
        const std::string script = file("in.txt", "2 text Cy\n4 down enter\n5 up enter\n20 down f11\n21 up f11\n");
        const Outcome o = run({"--input", script, "--steps", "30"}, home);
        EXPECT_EQ(o.status, 0) << name << ": " << o.err;
        EXPECT_NE(o.err.find(home + "/" + name), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("not a regular file"), std::string::npos) << o.err;
        EXPECT_TRUE(std::filesystem::is_fifo(home + "/" + name));
        std::filesystem::remove(home + "/" + name);
    }
}

// A save folder that cannot be made: said once, plainly, and the game still starts.
TEST_F(GameStart, AnUnwritableSaveFolderIsSaidOnce) {
    file("plain", "a file where the folder should be");
    const std::string script = file("in.txt", "2 text Di\n4 down enter\n5 up enter\n20 down f11\n21 up f11\n");
    const Outcome o = run({"--input", script, "--steps", "30"}, home + "/plain/firepit");
    EXPECT_EQ(o.status, 0) << o.err;
    size_t lines = 0;
    for (char c : o.err) lines += c == '\n';
    EXPECT_EQ(lines, 1u) << o.err;
    EXPECT_NE(o.err.find("cannot save files in " + home + "/plain/firepit"), std::string::npos) << o.err;
}

}  // namespace

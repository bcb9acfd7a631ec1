// A player's first evening with the real program, from an empty save folder, played twice: the
// name entry and the splash, a run to game over, the level select and main pages, statistics,
// credits, an option changed, the data reset and a new name. Under the virtual clock both runs
// draw, sound and save the same, bit for bit. And options chosen in one run are what the next
// run shows and plays with.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/menu_text.h"
#include "e2e/picture.h"
#include "e2e/scripted_run.h"

namespace {

using e2e::hold;
using e2e::into_the_pit;
using e2e::Picture;
using e2e::read_file;
using e2e::shows_text;
using e2e::shows_text_between;
using e2e::tap;

// Every file of a folder, by name.
std::map<std::string, std::string> files_of(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        out[e.path().filename().string()] = read_file(e.path().string());
    }
    return out;
}

class Journey : public e2e::ScriptedRun {
  protected:
    // The whole evening; the steps in the comments are where each page is reached.
    static std::string evening() {
        std::string s = "2 text Ada\n" + tap(4, "enter");  // the splash, then the menu (212)
        s += tap(250, "enter") + tap(260, "enter");          // Play, Single: level select
        s += hold(280, "down") + hold(286, "down") + hold(292, "enter");  // PLAY
        s += into_the_pit(300, {{"left", "right"}});          // game over by 540
        s += hold(560, "enter");                              // Restart: the level again
        s += hold(620, "escape") + hold(660, "escape");       // level select, main page
        // Stats (706), its second page, Back; Credits (782), Back.
        s += tap(700, "down") + tap(706, "enter") + tap(730, "right") + tap(750, "escape");
        s += tap(770, "down") + tap(776, "down") + tap(782, "enter") + tap(850, "escape");
        // Options: SOUNDS to Off, then up to DELETE DATA and five Confirms (938).
        s += tap(870, "up") + tap(876, "enter") + tap(886, "down") + tap(892, "down") +
             tap(898, "right") + tap(904, "up") + tap(910, "up") + tap(916, "up");
        for (int i = 0; i < 5; ++i) s += tap(922 + 4 * i, "enter");
        // The data reset room hands over to the name entry by 1120.
        s += "1130 text Bo\n" + tap(1134, "enter");
        return s;
    }
    static constexpr int steps = 1400;
    // What one evening leaves: its screenshots every 20 steps, its sound and its files.
    struct Evening {
        std::vector<std::string> shots;
        std::string sound;
        std::map<std::string, std::string> files;
    };
    Evening spend_an_evening() {
        std::filesystem::remove_all(home);
        std::filesystem::create_directory(home);
        const std::string pictures = home + "-pictures";
        std::filesystem::remove_all(pictures);
        std::filesystem::create_directory(pictures);
        std::vector<std::string> args = {"--headless", "--unpaced",
                                         "--virtual-clock", "--input",
                                         pictures + "/in.txt", "--steps",
                                         std::to_string(steps), "--audio",
                                         pictures + "/sound.wav"};
        std::ofstream(pictures + "/in.txt") << evening();
        for (int s = 0; s < steps; s += 20) {
            args.insert(args.end(), {"--screenshot", std::to_string(s),
                                     pictures + "/" + std::to_string(s) + ".png"});
        }
        const e2e::Outcome o = e2e::run(args, home);
        EXPECT_EQ(o.status, 0) << o.err;
        Evening e;
        for (int s = 0; s < steps; s += 20) {
            e.shots.push_back(read_file(pictures + "/" + std::to_string(s) + ".png"));
        }
        e.sound = read_file(pictures + "/sound.wav");
        e.files = files_of(home);
        std::filesystem::remove_all(pictures);
        return e;
    }
};

TEST_F(Journey, AFirstEveningPlaysTheSameTwiceBitForBit) {
    const Evening first = spend_an_evening();
    // The evening went where it was meant to: one fall into the pit and the level started
    // again, the profile set aside by the data reset, the sounds off, a new name.
    ASSERT_EQ(first.files.count("profile.ini.old"), 1u);
    const std::string old = first.files.at("profile.ini.old");
    EXPECT_NE(old.find("name=\"Ada\""), std::string::npos) << old;
    EXPECT_NE(old.find("[level0]\r\nplays=\"2\""), std::string::npos) << old;
    EXPECT_NE(old.find("8=\"1\""), std::string::npos) << old;
    EXPECT_EQ(first.files.at("profile.ini").find("[profile]\r\nname=\"Bo\"\r\n"), 0u);
    EXPECT_EQ(first.files.at("settings.ini"), "[audio]\r\nsounds=\"0\"\r\n");
    EXPECT_EQ(first.files.size(), 4u) << "controls, settings, the profile and the old one";
    // Pages on the way (every 20 steps): statistics, credits, the options with SOUNDS: Off.
    const auto picture_at = [&first](int step) { return e2e::load_png_data(first.shots.at(step / 20)); };
    EXPECT_TRUE(shows_text_between(picture_at(720), "Ada", 55, 62));
    EXPECT_TRUE(shows_text_between(picture_at(720), "deaths: 1", 109, 116)) << "the run's fall";
    EXPECT_TRUE(shows_text_between(picture_at(920), "SOUNDS: Off", 62, 70));
    EXPECT_TRUE(shows_text(picture_at(1380), "Stats", 58)) << "the main page after the new name";
    ASSERT_GT(first.sound.size(), 44u + 1000 * 882u * 8) << "a sound of the whole evening";

    const Evening second = spend_an_evening();
    ASSERT_EQ(second.shots.size(), first.shots.size());
    for (size_t i = 0; i < first.shots.size(); ++i) {
        EXPECT_FALSE(first.shots[i].empty()) << "step " << i * 20;
        EXPECT_TRUE(first.shots[i] == second.shots[i]) << "the pictures part at step " << i * 20;
    }
    EXPECT_TRUE(first.sound == second.sound) << "the sound parts";
    EXPECT_EQ(first.files, second.files);
}

// Options chosen in one run: the next start shows them on the options page, writes nothing
// over them, and plays with the chosen control scheme.
TEST_F(Journey, OptionsChosenInOneRunAreKeptByTheNext) {
    const std::string to_options = tap(10, "down") + tap(14, "down") + tap(18, "enter");
    const std::string choose = tap(24, "right") +                    // MODE: windowed
                               tap(28, "down") + tap(32, "left") +   // SCALE 4 -> 3
                               tap(36, "down") + tap(40, "left") +   // SOUNDS 100 -> 90 %
                               tap(44, "down") + tap(48, "right") +  // MUSIC 100 % -> Off
                               tap(52, "down") + tap(56, "left");    // CONTROLS: the last
    ASSERT_EQ(play(to_options + choose, 80).status, 0);
    const std::string settings = read_file(home + "/settings.ini");
    for (const char* line : {"fullscreen=\"false\"", "scale=\"3\"", "sounds=\"90\"",
                             "music=\"0\"", "0=\"4\""}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    }

    // Again: up to DELETE DATA, so that no other row is selected; Back (to the main page, on
    // Play), Play, Single. The level select page inside the match reads the player's scheme:
    // the second keyboard's K moves down to PLAY, and its J and L walk into the pit.
    const std::string again = to_options + tap(24, "up") + tap(40, "escape") + tap(50, "enter") +
                              tap(60, "enter") + hold(90, "k") + hold(96, "k") +
                              hold(102, "enter") + into_the_pit(110, {{"j", "l"}});
    ASSERT_EQ(play(again, 360, {30}).status, 0);
    const Picture options = picture(30);
    const char* const rows[] = {"MODE: WINDOWED", "SCALE: X3", "SOUNDS: 90%", "MUSIC: Off",
                                "CONTROLS: Keyboard 2"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(shows_text_between(options, rows[k], 26 + 18 * k, 34 + 18 * k)) << rows[k];
    }
    EXPECT_EQ(read_file(home + "/settings.ini"), settings);
    const std::string profile = read_file(home + "/profile.ini");
    EXPECT_NE(profile.find("[deaths]"), std::string::npos) << profile;
    EXPECT_NE(profile.find("8=\"1\""), std::string::npos) << profile;
}

}  // namespace

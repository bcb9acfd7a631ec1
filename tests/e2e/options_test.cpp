// The options page of the real program, driven by input scripts from a clean save folder: the
// settings it keeps (the scale wrapping at the headless display's largest, the sounds from
// 100 % to Off, the music a step down, the scheme wrapping to the last), and DELETE DATA's five
// Confirms reaching the data reset room, which sets the profile aside.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/picture.h"
#include "e2e/program_runner.h"

namespace {

using e2e::read_file;

std::string tap(int step, const std::string& key) {
    return std::to_string(step) + " down " + key + "\n" + std::to_string(step + 1) + " up " +
           key + "\n";
}
// Main page: Down, Down, Enter: the options page from step 18.
const std::string to_options = tap(10, "down") + tap(14, "down") + tap(18, "enter");

class OptionsProgram : public e2e::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        file("profile.ini", "[profile]\r\nname=\"Zed\"\r\n");
    }
    e2e::Outcome play(const std::string& script, int steps) {
        return e2e::run({"--headless", "--unpaced", "--virtual-clock", "--input",
                         file("in.txt", script), "--steps", std::to_string(steps)},
                        home);
    }
    std::string setting(const std::string& section, const std::string& key) const {
        const std::string text = read_file(home + "/settings.ini");
        const size_t at = text.find("[" + section + "]");
        if (at == std::string::npos) return "";
        const size_t k = text.find("\n" + key + "=\"", at);
        if (k == std::string::npos) return "";
        const size_t from = k + key.size() + 3;
        return text.substr(from, text.find('"', from) - from);
    }
};

TEST_F(OptionsProgram, TheSelectorsKeepTheirSettings) {
    const std::string script = to_options +
                               tap(24, "down") + tap(28, "right") + tap(32, "right") +
                               tap(36, "right") +                    // scale 4 -> 5, 6, 1
                               tap(40, "down") + tap(44, "right") +  // sounds 100 % -> Off
                               tap(48, "down") + tap(52, "left") +   // music 100 % -> 90 %
                               tap(56, "down") + tap(60, "left");    // scheme 0 -> the last
    const e2e::Outcome o = play(script, 80);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(setting("graphics", "scale"), "1");  // 1920 x 1080 offers 1 .. 6
    EXPECT_EQ(setting("audio", "sounds"), "0");
    EXPECT_EQ(setting("audio", "music"), "90");
    // The schemes of the first run's controls.ini, one section each.
    const std::string controls = read_file(home + "/controls.ini");
    int schemes = 0;
    for (size_t at = controls.find('['); at != std::string::npos; at = controls.find('[', at + 1))
        ++schemes;
    ASSERT_GE(schemes, 2);
    EXPECT_EQ(setting("controls", "0"), std::to_string(schemes - 1));
}

TEST_F(OptionsProgram, FiveConfirmsOnDeleteDataResetTheProfile) {
    // Up from MODE is DELETE DATA.
    std::string confirms = tap(24, "up");
    for (int i = 0; i < 5; ++i) confirms += tap(28 + 4 * i, "enter");
    ASSERT_EQ(play(to_options + confirms, 250).status, 0);
    EXPECT_TRUE(std::filesystem::exists(home + "/profile.ini.old"));
    EXPECT_FALSE(std::filesystem::exists(home + "/profile.ini"));
    // Four Confirms and the profile stays.
    confirms = tap(24, "up");
    for (int i = 0; i < 4; ++i) confirms += tap(28 + 4 * i, "enter");
    std::filesystem::remove(home + "/profile.ini.old");
    file("profile.ini", "[profile]\r\nname=\"Zed\"\r\n");
    ASSERT_EQ(play(to_options + confirms, 250).status, 0);
    EXPECT_TRUE(std::filesystem::exists(home + "/profile.ini"));
    EXPECT_FALSE(std::filesystem::exists(home + "/profile.ini.old"));
}

}  // namespace

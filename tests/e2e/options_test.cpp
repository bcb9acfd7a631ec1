// The options page of the real program, driven by input scripts from a clean save folder: the
// settings it keeps (the scale wrapping at the headless display's largest, the sounds from
// 100 % to Off, the music a step down, the scheme wrapping to the last), and DELETE DATA's five
// Confirms reaching the data reset room, which sets the profile aside; and the music fading to
// its new level, heard in the sound of the run.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/picture.h"
#include "e2e/program_runner.h"
#include "ini_text.h"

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
        return ini_value(read_file(home + "/settings.ini"), section, key);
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

// The left channel of a run's sound (--audio), as written: 32-bit floats after a 44-byte head.
std::vector<float> left_channel(const std::string& wav) {
    std::vector<float> out;
    for (size_t at = 44; at + 8 <= wav.size(); at += 8) {
        float f;
        std::memcpy(&f, wav.data() + at, 4);
        out.push_back(f);
    }
    return out;
}

TEST_F(OptionsProgram, TheMusicFadesToItsNewLevelIn200Ms) {
    // Sounds Off first, so that only the music is heard; then, in the first run only, the
    // music a step down in step 60. The runs are the same to the sample until then.
    const std::string common = to_options + tap(24, "down") + tap(28, "down") +
                               tap(32, "right") + tap(36, "down");
    const std::string quiet = home + "/same.wav", lower = home + "/lower.wav";
    for (const auto& [script, wav] : {std::pair{common, quiet},
                                      std::pair{common + tap(60, "left"), lower}}) {
        std::filesystem::remove(home + "/settings.ini");  // each run from the same settings
        const e2e::Outcome o = e2e::run({"--headless", "--unpaced", "--virtual-clock", "--input",
                                         file("in.txt", script), "--steps", "120", "--audio",
                                         wav},
                                        home);
        ASSERT_EQ(o.status, 0) << o.err;
    }
    EXPECT_EQ(setting("audio", "music"), "90");
    const std::vector<float> a = left_channel(read_file(lower)), b = left_channel(read_file(quiet));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), 120u * 882);  // 44100 frames a second, 50 steps
    const size_t change = 60 * 882, fade = 8820;  // the step's sound starts the 200 ms fade
    size_t first = 0;
    while (first < a.size() && a[first] == b[first]) ++first;
    EXPECT_GE(first, change);
    EXPECT_LT(first, change + 882);
    // The gain's share of the old one: 1 at the change, 0.95 halfway, 0.9 from 200 ms on.
    auto share = [&](size_t from, size_t to) {
        double num = 0, den = 0;
        for (size_t i = from; i < to; ++i) {
            num += std::fabs(a[i]);
            den += std::fabs(b[i]);
        }
        return den > 0 ? num / den : -1;
    };
    EXPECT_NEAR(share(change + fade / 2 - 200, change + fade / 2 + 200), 0.95, 0.005);
    EXPECT_NEAR(share(change + fade, a.size()), 0.9, 1e-4);
    EXPECT_GT(share(change + fade, a.size()), 0);  // the music was heard at all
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

// "settings.ini" at start-up: its reading rules, and hand-edited values that fall back to their
// defaults with a trace line.
#include "game/settings.h"

#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

using gametest::GameWorld;
using Settings = GameWorld;

// One start supplies the controller and every row then reads its own file into that same record,
// so a key missing from the text has to put its default back. The music row, for instance, expects
// fullscreen 1 whatever earlier rows set.
TEST_F(Settings, TableOfCases) {
    start();
    // Five thousand nines overflow a double, and quoting them whole would break the 200-character
    // limit on trace lines checked below.
    const std::string huge_volume = "[audio]\r\nsounds=\"" + std::string(5000, '9') + "\"\r\n";
    // The audio columns hold the file's percentage over 100, so 55 gives 0.55. A scale halfway
    // between two whole numbers goes to the even one: 2.5 gives 2 and 3.5 gives 4. In [controls],
    // key 0 is the single-player scheme and keys 1 to 4 fill multi[0] to multi[3], so 2="0"
    // changes multi[1].
    const struct {
        std::string text;
        double scale, fullscreen, music, sounds, single;
        double multi[4];
        bool complains;
    } cases[] = {
        {"", 4, 1, 1, 1, 0, {1, 2, 3, 4}, false},
        {"[graphics]\r\nfullscreen=\"false\"\r\n", 4, 0, 1, 1, 0, {1, 2, 3, 4}, false},
        {"[graphics]\r\nfullscreen=\"TRUE\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, false},
        {"[graphics]\r\nfullscreen=\"0\"\r\nscale=\"2.5\"\r\n", 2, 0, 1, 1, 0, {1, 2, 3, 4}, false},
        {"[graphics]\r\nscale=\"3.5\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, false},
        {"[audio]\r\nmusic=\"55\"\r\nsounds=\"0\"\r\n", 4, 1, 0.55, 0, 0, {1, 2, 3, 4}, false},
        {"[controls]\r\n0=\"2\"\r\n2=\"0\"\r\n4=\"9\"\r\n", 4, 1, 1, 1, 2, {1, 0, 3, 9}, false},
        // Hand edits: each falls back to its default and says so.
        {"[graphics]\r\nfullscreen=\"yes\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
        {"[graphics]\r\nscale=\"abc\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
        {"[graphics]\r\nscale=\"0\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
        {"[graphics]\r\nscale=\"7\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},  // 1920 x 1080 fits 6
        {"[graphics]\r\nscale=\"4abc\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
        {"[audio]\r\nmusic=\"abc\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
        {"[audio]\r\nmusic=\"150\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
        {"[audio]\r\nsounds=\"-20\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
        {huge_volume, 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
        {"[controls]\r\n0=\"-1\"\r\n3=\"x\"\r\n", 4, 1, 1, 1, 0, {1, 2, 3, 4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write("settings.ini", c.text);
        // Without this, a complaint from an earlier row would still be found by saw() and hide a
        // missing one here.
        lines.clear();
        rt::window_headless_reset();
        settings_read(*controller());
        const UberCont& u = *controller();
        EXPECT_EQ(u.scale, c.scale);
        EXPECT_EQ(u.fullscreen, c.fullscreen);
        EXPECT_DOUBLE_EQ(u.music, c.music);
        EXPECT_DOUBLE_EQ(u.sounds, c.sounds);
        EXPECT_EQ(scheme_single, c.single);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(scheme_multi[i], c.multi[i]) << i;
        // Compared both ways: a bad value has to be reported, and an acceptable one, such as the
        // rounded 2.5, has to stay silent.
        EXPECT_EQ(saw("settings.ini: ["), c.complains);
        for (const std::string& l : lines) EXPECT_LT(l.size(), 200u);  // a long value is cut
        EXPECT_EQ(rt::window_get_fullscreen(), c.fullscreen > 0.5);
    }
    // Reading never writes the file.
    EXPECT_EQ(read("settings.ini"), "[controls]\r\n0=\"-1\"\r\n3=\"x\"\r\n");
}

// With no scale in the file the default 4 applies: 240 x 160 becomes 960 x 640. Centred on 1920 x
// 1080 that leaves (1920 - 960) / 2 = 480 and (1080 - 640) / 2 = 220.
TEST_F(Settings, AWindowedStartTakesTheScaleCentred) {
    write("settings.ini", "[graphics]\r\nfullscreen=\"false\"\r\n");
    start();
    EXPECT_FALSE(rt::window_get_fullscreen());
    EXPECT_EQ(rt::window_get_width(), 960);
    EXPECT_EQ(rt::window_get_height(), 640);
    EXPECT_EQ(rt::window_get_x(), 480);
    EXPECT_EQ(rt::window_get_y(), 220);
    EXPECT_FALSE(exists("settings.ini.tmp"));
}

// With no file the game starts full screen, and the scale is not applied to the window behind it,
// which shows once full screen is switched off.
TEST_F(Settings, AFullScreenStartLeavesTheWindowSizeAlone) {
    start();
    EXPECT_TRUE(rt::window_get_fullscreen());
    rt::window_set_fullscreen(false);
    EXPECT_EQ(rt::window_get_width(), 240);  // the headless window's own size
    EXPECT_FALSE(exists("settings.ini"));
}

}  // namespace

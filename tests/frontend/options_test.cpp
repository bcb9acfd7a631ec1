// The options page as a player meets it: each selector's labels and the settings.ini key it
// writes, the volume and scheme wrap, the scale bounded by the display (a display too small
// for one logical screen, and no control schemes at all, leave the page working), the music
// fading to its new level, and DELETE DATA's five Confirms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu_engine.h"
#include "frontend/menu_pages.h"
#include "game/globals.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "ini_text.h"
#include "input/globals.h"
#include "menu_fixture.h"
#include "runtime/audio.h"
#include "runtime/synth.h"
#include "runtime/strings.h"
#include "runtime/window.h"

namespace {

class Options : public menutest::MenuWorld {
  protected:
    // The main page's Options, with the cursor then moved down to `item`.
    MultiMenu* options(int item = 0) {
        MultiMenu* m = multi();
        settle();
        press({rt::vk_down});
        press({rt::vk_down});
        press({rt::vk_enter});
        EXPECT_EQ(m->menu, page_options);
        for (int i = 0; i < item; ++i) press({rt::vk_down});
        return m;
    }
    static std::string label(MetaMenu& m, int item) {
        m.menu_type = item_button;
        return scrMenuOptions(m, item, 0).text;
    }
    // The value of a key in settings.ini as written, "" when absent.
    std::string setting(const std::string& section, const std::string& key) const {
        return ini_value(read("settings.ini"), section, key);
    }
};

TEST_F(Options, TheLabelsShowTheSettings) {
    MultiMenu* m = options();
    UberCont* uc = controller();
    uc->scale = 3;
    uc->sounds = 0.7;
    uc->music = 0;
    EXPECT_EQ(scrMenuOptions(*m, -1, 0).count, 6);
    EXPECT_EQ(m->menu_caption, "OPTIONS");
    rt::window_set_fullscreen(false);
    EXPECT_EQ(label(*m, 0), "MODE: WINDOWED");
    rt::window_set_fullscreen(true);  // changed behind the page's back: the label follows
    EXPECT_EQ(label(*m, 0), "MODE: FULL SCREEN");
    EXPECT_EQ(label(*m, 1), "SCALE: X3");
    EXPECT_EQ(label(*m, 2), "SOUNDS: 70%");
    EXPECT_EQ(label(*m, 3), "MUSIC: Off");
    EXPECT_EQ(label(*m, 4), "CONTROLS: " + scheme_name.at(0));
    EXPECT_EQ(label(*m, 5), "DELETE DATA");
    EXPECT_EQ(label(*m, 6), "");
}

TEST_F(Options, ModeTogglesEitherWayAndIsSaved) {
    MultiMenu* m = options(0);
    const bool was = rt::window_get_fullscreen();
    press({rt::vk_left});
    EXPECT_NE(rt::window_get_fullscreen(), was);
    EXPECT_EQ(setting("graphics", "fullscreen"), was ? "false" : "true");
    press({rt::vk_right});
    EXPECT_EQ(rt::window_get_fullscreen(), was);
    EXPECT_EQ(setting("graphics", "fullscreen"), was ? "true" : "false");
    // Confirm on a selector does nothing.
    press({rt::vk_enter});
    EXPECT_EQ(rt::window_get_fullscreen(), was);
    EXPECT_EQ(m->menu_opt[page_options], 0);
}

TEST_F(Options, SoundsWrapThroughElevenLevels) {
    MultiMenu* m = options(2);
    controller()->sounds = 0.9;
    press({rt::vk_right});
    EXPECT_EQ(label(*m, 2), "SOUNDS: 100%");
    EXPECT_EQ(setting("audio", "sounds"), "100");
    press({rt::vk_right});
    EXPECT_EQ(label(*m, 2), "SOUNDS: Off");
    EXPECT_EQ(setting("audio", "sounds"), "0");
    EXPECT_EQ(controller()->sounds, 0);
    press({rt::vk_left});
    EXPECT_EQ(label(*m, 2), "SOUNDS: 100%");
    press({rt::vk_left});
    press({rt::vk_left});
    press({rt::vk_left});
    EXPECT_EQ(label(*m, 2), "SOUNDS: 70%");
    EXPECT_EQ(setting("audio", "sounds"), "70");
}

TEST_F(Options, ScaleWrapsWithinTheDisplay) {
    struct Case {
        int w, h;
        double from;
        std::vector<double> rights;  // the scale after each Right
    };
    const Case cases[] = {
        {1920, 1080, 4, {5, 6, 1, 2}},   // min(8, 6): 1 .. 6
        {1920, 1080, 9, {4, 5}},         // a stored scale too large comes into range
        {800, 600, 2, {3, 1, 2}},        // min(3, 3)
        {200, 100, 1, {1, 1}},           // smaller than one screen: scale 1 and nothing else
        {0, 0, 3, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        rt::window_headless_display(c.w, c.h);
        MultiMenu* m = options(1);
        controller()->scale = c.from;
        for (double want : c.rights) {
            press({rt::vk_right});
            EXPECT_EQ(controller()->scale, want);
            EXPECT_EQ(setting("graphics", "scale"), rt::string(want));
            EXPECT_EQ(label(*m, 1), "SCALE: X" + rt::string(want));
        }
        press({rt::vk_left});
        EXPECT_GE(controller()->scale, 1);
        press({rt::vk_escape});  // the main page, cursor on its first item
    }
    rt::window_headless_display(1920, 1080);
    rt::window_set_fullscreen(false);
    MultiMenu* m = options(1);
    (void)m;
    controller()->scale = 2;
    press({rt::vk_right});
    EXPECT_EQ(rt::window_get_width(), 720);  // the window follows
    EXPECT_EQ(rt::window_get_height(), 480);
}

TEST_F(Options, ControlsWrapThroughTheSchemesAndStayWithoutAny) {
    MultiMenu* m = options(4);
    ASSERT_GE(schemes, 2);
    const int n = static_cast<int>(schemes);
    scheme_single = n - 1;
    press({rt::vk_right});
    EXPECT_EQ(scheme_single, 0);
    EXPECT_EQ(setting("controls", "0"), "0");
    EXPECT_EQ(label(*m, 4), "CONTROLS: " + scheme_name.at(0));
    press({rt::vk_left});
    EXPECT_EQ(scheme_single, n - 1);
    EXPECT_EQ(setting("controls", "0"), std::to_string(n - 1));

    // No scheme at all: the selector keeps its value, writes nothing and names none.
    write("settings.ini", "");
    schemes = 0;
    scheme_single = 0;
    press({rt::vk_right});
    press({rt::vk_left});
    EXPECT_EQ(scheme_single, 0);
    EXPECT_EQ(setting("controls", "0"), "");
    EXPECT_EQ(label(*m, 4), "CONTROLS: ?");
}

TEST_F(Options, MusicFadesToItsNewLevelAndIsSaved) {
    rt::audio_register_samples(snd_music_menu, "tune", std::vector<float>(rt::audio_rate, 0.5f));
    MultiMenu* m = options(3);
    UberCont* uc = controller();
    scrMusic(snd_music_menu);
    ASSERT_TRUE(uc->music_ref);
    const int voice = *uc->music_ref;
    EXPECT_DOUBLE_EQ(rt::audio_sound_get_gain(voice), 0.2);
    rt::devices_key(rt::vk_left, true);
    step();
    rt::devices_key(rt::vk_left, false);
    EXPECT_EQ(setting("audio", "music"), "90");
    EXPECT_EQ(label(*m, 3), "MUSIC: 90%");
    // A linear fade over 200 ms, from 0.2 to 0.18.
    rt::audio_advance_ms(100);
    EXPECT_NEAR(rt::audio_sound_get_gain(voice), 0.19, 1e-6);
    rt::audio_advance_ms(100);
    EXPECT_NEAR(rt::audio_sound_get_gain(voice), 0.18, 1e-6);
    rt::audio_advance_ms(500);
    EXPECT_NEAR(rt::audio_sound_get_gain(voice), 0.18, 1e-6);

    // With no music playing the setting is only stored.
    rt::audio_stop_all();
    uc->music_ref.reset();
    step();
    press({rt::vk_right});
    EXPECT_EQ(setting("audio", "music"), "100");
    EXPECT_EQ(uc->music, 1);
}

TEST_F(Options, DeleteDataNeedsFiveConfirmsInOneVisit) {
    MultiMenu* m = options(5);
    for (int i = 4; i >= 1; --i) {
        press({rt::vk_enter});
        EXPECT_EQ(label(*m, 5), "DELETE DATA in " + std::to_string(i));
    }
    // Moving away and back keeps the count; Back and a new visit start again.
    press({rt::vk_up});
    press({rt::vk_down});
    EXPECT_EQ(label(*m, 5), "DELETE DATA in 1");
    press({rt::vk_escape});
    EXPECT_EQ(m->menu, page_main);
    press({rt::vk_down});
    press({rt::vk_down});
    press({rt::vk_enter});
    EXPECT_EQ(m->menu, page_options);
    step();
    EXPECT_EQ(label(*m, 5), "DELETE DATA");
    press({rt::vk_up});  // up from MODE wraps to DELETE DATA
    for (int i = 0; i < 4; ++i) press({rt::vk_enter});
    EXPECT_EQ(rt::room(), rm_menu);
    rt::devices_key(rt::vk_enter, true);
    step();
    EXPECT_EQ(rt::room(), rm_data);
}

}  // namespace

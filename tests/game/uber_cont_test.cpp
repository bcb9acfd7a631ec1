// The controller: its record's defaults, the minute counter, Back to the menu and the music.
#include <gtest/gtest.h>

#include "game/scaler.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game_fixture.h"

namespace {

using gametest::GameWorld;
using Controller = GameWorld;

TEST_F(Controller, TheRecordStartsAtItsDefaults) {
    start();
    const UberCont& c = *controller();
    EXPECT_EQ(c.scale, 4);
    EXPECT_EQ(c.char_, -1);
    EXPECT_EQ(c.skin, 1);
    EXPECT_EQ(c.difficulty, 2);
    EXPECT_EQ(c.timer, 3000);
    EXPECT_EQ(c.curmus, -4);
    EXPECT_EQ(c.unlocks, 8);
    EXPECT_EQ(c.unlockmax, 31);
    EXPECT_EQ(c.version, 102);
    for (int w = 0; w <= 15; ++w) {
        EXPECT_EQ(c.gotwep[w], (w == 1 || w == 2 || w == 3 || w == 6 || w == 11) ? 1 : 0) << w;
    }
    for (int ch = 0; ch <= 12; ++ch) {
        EXPECT_EQ(c.gotchar[ch], (ch == 1 || ch == 2 || ch == 5) ? 1 : 0) << ch;
    }
    for (int l = 0; l <= 2; ++l) EXPECT_EQ(c.modemax[l], 1);
    EXPECT_EQ(c.best[3], 0);
    EXPECT_EQ(c.best[14], 0);
    EXPECT_EQ(c.kill[6], 0);
    EXPECT_EQ(c.death[8], 0);
    EXPECT_EQ(c.gotchar[40], 0);  // never written: 0
}

TEST_F(Controller, CountsAMinuteEvery3001StepsAndFollowsTheMode) {
    start();
    UberCont& c = *controller();
    EXPECT_EQ(c.ambush, 1);  // until the first step
    for (int i = 0; i < 3000; ++i) c.on_step();
    EXPECT_EQ(c.mins, 0);
    EXPECT_EQ(c.timer, 0);
    c.on_step();
    EXPECT_EQ(c.mins, 1);
    EXPECT_EQ(c.timer, 3000);

    EXPECT_EQ(c.ambush, 0);
    c.difficulty = 4;
    c.on_step();
    EXPECT_EQ(c.ambush, 1);
}

TEST_F(Controller, BackLeavesEveryRoomButTheMenuAndTheDataReset) {
    start_named("Zed");
    ASSERT_EQ(rt::room(), rm_menu);
    for (int r : {rm_menu, rm_data}) {
        rt::room_goto(r);
        step();
        tap(rt::vk_escape);
        EXPECT_EQ(rt::room(), r);
    }
    for (int r : {rm_tutorial, rm_level0, rm_notice}) {
        rt::room_goto(r);
        step();
        ASSERT_EQ(rt::room(), r);
        tap(rt::vk_escape);
        EXPECT_EQ(rt::room(), rm_menu) << r;
        EXPECT_EQ(controller()->curmus, -4);
    }
}

// The name entry handles Escape itself (it ends the game); a Back from elsewhere, here the
// gamepad's, must not skip the name and reach the menu without one.
TEST_F(Controller, BackOnTheNameEntryDoesNotSkipTheName) {
    start();
    step();
    ASSERT_EQ(rt::room(), rm_start);
    rt::devices_pad_connected(0, true);
    rt::devices_pad_button(0, rt::gp_face4, true);  // "g1b4", the library's default Back
    step(3);
    EXPECT_EQ(rt::room(), rm_start);
    EXPECT_FALSE(rt::world_ended());
    EXPECT_FALSE(controller()->music_ref.has_value());
}

TEST_F(Controller, MusicFollowsTheRooms) {
    write("settings.ini", "[audio]\r\nmusic=\"50\"\r\n");
    start_named("Zed");
    ASSERT_EQ(rt::room(), rm_menu);
    EXPECT_TRUE(rt::audio_is_playing(snd_music_menu));
    EXPECT_DOUBLE_EQ(rt::audio_sound_get_gain(*controller()->music_ref), 0.1);

    rt::room_goto(rm_level1);
    step();
    EXPECT_FALSE(rt::audio_is_playing(snd_music_menu));
    EXPECT_TRUE(rt::audio_is_playing(snd_music_level1));

    tap(rt::vk_escape);  // Back: the menu music, then the menu room starts it over
    EXPECT_EQ(rt::room(), rm_menu);
    EXPECT_FALSE(rt::audio_is_playing(snd_music_level1));
    EXPECT_TRUE(rt::audio_is_playing(snd_music_menu));
    EXPECT_EQ(rt::audio_voice_count(), 1);

    // Rooms without music code keep what plays.
    rt::room_goto(rm_tutorial);
    step();
    EXPECT_TRUE(rt::audio_is_playing(snd_music_menu));
}

// Full music volume is a gain of 0.2; at 0 the track still plays, silently.
TEST_F(Controller, TheMusicVolumeSetsTheTracksGain) {
    start();
    const struct { double volume, gain; } cases[] = {{1, 0.2}, {0.5, 0.1}, {0, 0}};
    for (const auto& c : cases) {
        controller()->music = c.volume;
        scrMusic(snd_music_level0);
        ASSERT_TRUE(controller()->music_ref.has_value());
        EXPECT_TRUE(rt::audio_is_playing(snd_music_level0)) << c.volume;
        EXPECT_DOUBLE_EQ(rt::audio_sound_get_gain(*controller()->music_ref), c.gain);
        EXPECT_EQ(rt::audio_voice_count(), 1);  // the same track starts over
    }
    // A track that does not exist leaves no music playing.
    scrMusic(999);
    EXPECT_FALSE(controller()->music_ref.has_value());
    EXPECT_EQ(rt::audio_voice_count(), 0);
}

TEST_F(Controller, TheMenuBackdropScrollsInTheMenuRoomOnly) {
    start();
    step(2);
    EXPECT_EQ(rt::background_x[0], 0);
    rt::room_goto(rm_menu);
    step();
    const double x = rt::background_x[0];
    step(5);
    EXPECT_NEAR(rt::background_x[0] - x, 1.0, 1e-9);
}

TEST_F(Controller, TheScalerNotesTheScaleOnceTheControllerExists) {
    write("settings.ini", "[graphics]\r\nscale=\"3\"\r\n");
    start();
    const Scaler* s = rt::first<Scaler>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->screen_scale, 3);  // its Room Start came after the start-up
    EXPECT_EQ(s->screen_w, 240);
    EXPECT_EQ(s->screen_h, 160);
}

TEST_F(Controller, EffectsFollowTheSoundVolume) {
    start();
    rt::audio_register_samples(900, "test", std::vector<float>(4000, 0.1f));
    const struct {
        double volume;
        bool plays;
        double gain;
    } cases[] = {{0.5, true, 0.5}, {1, true, 1}, {0, false, 0}, {0.000001, false, 0}};
    for (const auto& c : cases) {
        controller()->sounds = c.volume;
        // Voice handles count up: the one scrSound starts comes right after this probe's.
        const int probe = rt::audio_play_sound(900, 0, false);
        rt::audio_stop_sound(900);
        scrSound(900);
        EXPECT_EQ(rt::audio_is_playing(900), c.plays) << c.volume;
        if (c.plays) {
            EXPECT_DOUBLE_EQ(rt::audio_sound_get_gain(probe + 1), c.gain);
        }
    }
}

}  // namespace

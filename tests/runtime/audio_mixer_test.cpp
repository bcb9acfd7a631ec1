/*
 * Drives the mixer through its public calls with hand-made samples, mostly of one constant level,
 * so that the value of a mixed frame can be worked out by hand. A test registers samples under a
 * sound index, plays them to get a voice handle, then moves time on either by rendering frames or
 * by advancing milliseconds, and looks at the output and at which voices are left. Several calls
 * take a sound index or a voice handle alike, which works because handles start at
 * audio_first_voice, above the indices. All of this state is global, so the fixture resets it
 * around each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "runtime/audio.h"

namespace rt {
namespace {

constexpr int kTen = audio_rate / 100;  // frames in 10 ms

class Mixer : public ::testing::Test {
protected:
    void SetUp() override { audio_reset(); }
    void TearDown() override { audio_reset(); }

    // Mixes frames and returns the left channel.
    static std::vector<float> left(int frames) {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        // Rendering moves every playing voice on, so a second call continues where the first
        // stopped.
        audio_render(out.data(), frames);
        std::vector<float> l(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
            l[i] = out[2 * i];
        }
        return l;
    }
};

TEST_F(Mixer, ASoundPlaysForItsLengthThenStops) {
    audio_register_samples(3, "level", std::vector<float>(kTen, 0.5f));
    const int v = audio_play_sound(3, 0, false);
    ASSERT_GE(v, audio_first_voice);
    EXPECT_TRUE(audio_is_playing(v));
    EXPECT_TRUE(audio_is_playing(3));

    // One frame short of the whole sound, so the voice must still be alive; the next render gets
    // the last sample and then silence within the same block.
    const std::vector<float> first = left(kTen - 1);
    for (float s : first) ASSERT_FLOAT_EQ(s, 0.5f);
    EXPECT_TRUE(audio_is_playing(v));
    const std::vector<float> rest = left(10);
    EXPECT_FLOAT_EQ(rest[0], 0.5f);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(rest[i], 0.0f);
    EXPECT_FALSE(audio_is_playing(v));
    EXPECT_FALSE(audio_is_playing(3));
    EXPECT_EQ(audio_voice_count(), 0);
}

TEST_F(Mixer, WithoutADeviceVoicesEndWithTheStepTime) {
    audio_register_samples(5, "tenth", std::vector<float>(audio_rate / 10, 0.1f));  // 100 ms
    const int v = audio_play_sound(5, 0, false);
    for (int step = 0; step < 4; ++step) audio_advance_ms(20);
    EXPECT_TRUE(audio_is_playing(v));
    audio_advance_ms(20);
    EXPECT_FALSE(audio_is_playing(v));

    // Steps of a 3 ms-and-a-third room speed add up without losing the fractions.
    const int w = audio_play_sound(5, 0, false);
    // Thirty steps of 3 1/3 ms make the 100 ms of the sound and 29 make about 96.7. Counting whole
    // milliseconds would reach only 90 after thirty, and the voice would still be playing.
    for (int step = 0; step < 29; ++step) audio_advance_ms(1000.0 / 300.0);
    EXPECT_TRUE(audio_is_playing(w));
    audio_advance_ms(1000.0 / 300.0);
    EXPECT_FALSE(audio_is_playing(w));
}

TEST_F(Mixer, AFadeReachesItsGainLinearly) {
    audio_register_samples(1, "one", std::vector<float>(audio_rate, 1.0f));
    const int v = audio_play_sound(1, 0, false);
    audio_sound_gain(v, 0.0, 100);  // 4410 frames
    // The samples are all 1, so the output is the gain itself: frame n has 1 - n/4410, which first
    // gives zero at frame 4410. The sound lasts a second, well past the fade.
    const std::vector<float> l = left(5000);
    EXPECT_FLOAT_EQ(l[0], 1.0f);
    EXPECT_NEAR(l[1000], 1.0 - 1000.0 / 4410.0, 1e-6);
    EXPECT_NEAR(l[2205], 0.5, 1e-6);
    EXPECT_NEAR(l[4409], 1.0 / 4410.0, 1e-6);
    EXPECT_EQ(l[4410], 0.0f);
    EXPECT_EQ(l[4999], 0.0f);
    EXPECT_TRUE(audio_is_playing(v)) << "a silent voice still plays";
    EXPECT_EQ(audio_sound_get_gain(v), 0.0);

    // A new fade starts from where the voice is; the step clock moves fades too.
    audio_sound_gain(v, 1.0, 200);
    // From 0 towards 1 over 200 ms, a quarter of the way after 50 ms.
    audio_advance_ms(50);
    EXPECT_NEAR(audio_sound_get_gain(v), 0.25, 1e-9);
    // A time of 0 sets the gain at once and ends the running fade, as the frame rendered next
    // shows.
    audio_sound_gain(v, 0.5, 0);
    EXPECT_EQ(audio_sound_get_gain(v), 0.5);
    EXPECT_FLOAT_EQ(left(1)[0], 0.5f);
}

TEST_F(Mixer, GainsOfSoundsAndTheMaster) {
    audio_register_samples(2, "half", std::vector<float>(kTen, 0.5f));
    const int a = audio_play_sound(2, 0, false);
    audio_sound_gain(2, 0.5, 0);  // a sound index: its voices now and later
    const int b = audio_play_sound(2, 0, false);
    EXPECT_EQ(audio_sound_get_gain(a), 0.5);
    EXPECT_EQ(audio_sound_get_gain(b), 0.5);
    EXPECT_EQ(audio_sound_get_gain(2), 0.5);
    EXPECT_FLOAT_EQ(left(1)[0], 0.5f);  // two voices at 0.25 each
    audio_master_gain(0.5);
    EXPECT_FLOAT_EQ(left(1)[0], 0.25f);
    // Without the limit the mix would be 0.5 * 8 = 4. Gains above 1 are accepted and only the
    // output is held to 1, while a gain below 0 becomes 0.
    audio_master_gain(8);
    EXPECT_FLOAT_EQ(left(1)[0], 1.0f) << "the mix is clipped";
    audio_sound_gain(a, -3, 0);
    EXPECT_EQ(audio_sound_get_gain(a), 0.0);
}

TEST_F(Mixer, ALoopedVoicePlaysPastItsLength) {
    std::vector<float> ramp(100);
    // Every frame of the ramp differs, so a frame skipped or repeated at the seam would show. 250
    // frames cross it twice.
    for (int i = 0; i < 100; ++i) ramp[i] = i / 100.0f;
    audio_register_samples(37, "tune", ramp);
    const int v = audio_play_sound(37, 10, true);
    const std::vector<float> l = left(250);
    for (int i = 0; i < 250; ++i) ASSERT_FLOAT_EQ(l[i], ramp[i % 100]) << i;
    audio_advance_ms(10000);
    EXPECT_TRUE(audio_is_playing(v));
    audio_stop_sound(v);
    EXPECT_FALSE(audio_is_playing(v));
}

TEST_F(Mixer, EveryPlayIsItsOwnVoiceAndStopAllEndsThemAll) {
    audio_register_samples(9, "boom", std::vector<float>(audio_rate, 0.001f));
    audio_register_samples(37, "tune", std::vector<float>(audio_rate, 0.001f));
    std::set<int> voices;
    for (int i = 0; i < 130; ++i) voices.insert(audio_play_sound(9, 0, false));
    EXPECT_EQ(voices.size(), 130u);
    // The set is ordered, so its first element is the lowest handle.
    EXPECT_GE(*voices.begin(), audio_first_voice) << "a handle never names a sound index";
    const int music = audio_play_sound(37, 10, true);
    EXPECT_EQ(audio_voice_count(), 131);
    for (int v : voices) ASSERT_TRUE(audio_is_playing(v));

    audio_stop_sound(9);  // a sound index stops every voice of it, nothing else
    EXPECT_EQ(audio_voice_count(), 1);
    EXPECT_TRUE(audio_is_playing(music));

    audio_play_sound(9, 0, false);
    audio_stop_all();
    EXPECT_EQ(audio_voice_count(), 0);
    const int again = audio_play_sound(37, 10, true);
    EXPECT_GT(again, music) << "handles are never reused";
    sound_stop_all();
    EXPECT_FALSE(audio_is_playing(again));
}

TEST_F(Mixer, AtTheLimitTheWeakestVoiceGivesWay) {
    audio_register_samples(1, "s", std::vector<float>(kTen, 0.0f));
    const int oldest = audio_play_sound(1, 5, false);
    // Starts at 1 because the oldest voice already holds one place. No time passes here, so no
    // voice ends by itself and the limit stays reached.
    for (int i = 1; i < audio_voice_limit; ++i) audio_play_sound(1, 5, false);
    EXPECT_EQ(audio_play_sound(1, 1, false), -1) << "a lower priority does not steal";
    // An equal priority is enough to take a place, and among equals the oldest voice goes.
    const int fresh = audio_play_sound(1, 5, false);
    EXPECT_GE(fresh, audio_first_voice);
    EXPECT_FALSE(audio_is_playing(oldest));
    EXPECT_EQ(audio_voice_count(), audio_voice_limit);
}

TEST_F(Mixer, UnknownSoundsAndVoicesDoNothing) {
    EXPECT_FALSE(sound_exists(12));
    EXPECT_EQ(audio_play_sound(12, 0, false), -1);
    audio_stop_sound(-1);
    audio_sound_gain(-1, 0.5, 100);
    // In the range of handles but no live voice, so the gain is dropped and reads back as 0.
    audio_sound_gain(audio_first_voice + 77, 0.5, 100);
    EXPECT_FALSE(audio_is_playing(-1));
    EXPECT_EQ(audio_sound_get_gain(audio_first_voice + 77), 0.0);
    EXPECT_EQ(audio_voice_count(), 0);
}

TEST_F(Mixer, ReplacingASoundEndsItsVoices) {
    audio_register_samples(4, "long", std::vector<float>(audio_rate, 0.5f));
    const int v = audio_play_sound(4, 0, false);
    // Puts the voice at frame 1000, far beyond the 10 samples of the replacement, so going on from
    // there would have nothing valid to read.
    left(1000);
    audio_register_samples(4, "short", std::vector<float>(10, 0.5f));
    EXPECT_FALSE(audio_is_playing(v));
    EXPECT_EQ(left(20)[19], 0.0f);
}

}  // namespace
}  // namespace rt

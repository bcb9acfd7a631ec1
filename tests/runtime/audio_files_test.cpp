/*
 * Checks the way from a sound or music text to samples: the parsers of both formats, the synthesis
 * of a tone, the rendering of a tune, and the loading of files into the audio tables. A parser
 * returns an optional result and adds its complaints to a list passed in by the caller, so the
 * tests look at both: a small fault is reported and the rest still used, a serious one leaves the
 * result empty. The parsing and rendering tests keep to local values, while the loading tests work
 * on the global audio state and reset it around each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/audio.h"
#include "runtime/music_file.h"
#include "runtime/sound_file.h"

namespace rt {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(SoundFile, ReadsEveryParameter) {
    std::vector<std::string> errors;
    const auto s = sound_file_parse("sounds/x.sound",
                                    "# a comment\n"
                                    "index = 24\nname = sndJump   # trailing comment\n"
                                    "wave = triangle\nfreq = 200\nfreq_end = 800\nslide = linear\n"
                                    "duration = 150\nattack = 5\ndecay = 90\nvolume = 0.25\nduty = 0.3\n"
                                    "vibrato_depth = 0.5\nvibrato_rate = 6\narpeggio = 0 4 -7\narpeggio_step = 40\n",
                                    errors);
    ASSERT_TRUE(s);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s->index, 24);
    EXPECT_EQ(s->name, "sndJump");
    EXPECT_EQ(s->tone.wave, Wave::triangle);
    EXPECT_EQ(s->tone.freq, 200);
    EXPECT_EQ(s->tone.freq_end, 800);
    EXPECT_FALSE(s->tone.exponential);
    EXPECT_EQ(s->tone.duration, 150);
    EXPECT_EQ(s->tone.attack, 5);
    EXPECT_EQ(s->tone.decay, 90);
    EXPECT_EQ(s->tone.volume, 0.25);
    // An exact comparison: it holds only if the text is read to the nearest double and kept as
    // one, since 0.3 stored as a float would differ.
    EXPECT_EQ(s->tone.duty, 0.3);
    EXPECT_EQ(s->tone.vibrato_rate, 6);
    EXPECT_THAT(s->tone.arpeggio, ElementsAre(0, 4, -7));
    EXPECT_EQ(s->tone.arpeggio_step, 40);
}

TEST(SoundFile, ABadLineIsNamedAndSkipped) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"wave = squar", "unknown wave \"squar\""},
        {"volume = 2", "volume must be from 0 to 1"},
        {"freq = 1e3", "\"1e3\" is not a number"},
        {"freq = nan", "is not a number"},
        {"attack = -1", "attack must be from 0 to 60000"},
        {"slide = up", "slide must be linear or exponential"},
        {"colour = red", "unknown key \"colour\""},
        {"just words", "expected \"key = value\""},
        {"arpeggio = 0 x", "\"x\" is not a number"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const std::string text = std::string("index = 1\nname = s\nfreq = 300\n") + c.line + "\nduration = 50\n";
        const auto s = sound_file_parse("sounds/s.sound", text, errors);
        ASSERT_TRUE(s) << c.line;
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_THAT(errors[0], HasSubstr("sounds/s.sound:4: ")) << c.line;
        EXPECT_THAT(errors[0], HasSubstr(c.message)) << c.line;
        // For the two bad freq lines this shows that a refused value leaves the earlier 300 alone.
        // Likewise "volume = 2" is dropped, not clamped to 1.
        EXPECT_EQ(s->tone.freq, 300) << c.line;
        EXPECT_EQ(s->tone.volume, 0.5) << "the default stands: " << c.line;
    }
}

TEST(SoundFile, WithoutTheEssentialsTheSoundIsLeftOut) {
    // The first four texts each lack one of index, name, freq and duration; the next two have all
    // four, but an index too large or not whole.
    const char* texts[] = {
        "name = s\nfreq = 300\nduration = 50\n",
        "index = 1\nfreq = 300\nduration = 50\n",
        "index = 1\nname = s\nduration = 50\n",
        "index = 1\nname = s\nfreq = 300\n",
        "index = 100000\nname = s\nfreq = 300\nduration = 50\n",
        "index = 2.5\nname = s\nfreq = 300\nduration = 50\n",
        "",
        "\xff\xfe\x00garbage",
    };
    for (const char* t : texts) {
        std::vector<std::string> errors;
        EXPECT_FALSE(sound_file_parse("sounds/s.sound", t, errors)) << t;
        ASSERT_FALSE(errors.empty()) << t;
        // Other complaints may come first, so only the last message is held to the verdict.
        EXPECT_THAT(errors.back(), HasSubstr("the sound is left out"));
    }
}

TEST(Synth, PitchEnvelopeAndLength) {
    Tone t;
    t.wave = Wave::square;
    t.freq = t.freq_end = 441;  // a period of exactly 100 frames
    t.duration = 100;
    t.volume = 0.5;
    t.attack = 10;
    t.decay = 10;
    const std::vector<float> s = tone_render(t);
    ASSERT_EQ(s.size(), 4410u);
    int rises = 0;
    // A square wave rises through zero once a period, and 4410 frames hold 44 whole periods of
    // 100. The silent first frame adds no rise, because a rise needs a sample below zero before
    // it.
    for (size_t i = 1; i < s.size(); ++i) rises += (s[i - 1] < 0 && s[i] > 0);
    EXPECT_EQ(rises, 44);
    EXPECT_EQ(s[0], 0.0f) << "the attack starts from silence";
    EXPECT_NEAR(std::fabs(s[220]), 0.5 * 220 / 441, 1e-6) << "half way up the 441-frame attack";
    // Frame 2000 lies after the attack ends at 441 and before the decay begins at 4410 - 441 =
    // 3969, so the full volume shows. Which half of the period it falls in decides only the sign,
    // hence the fabs.
    EXPECT_FLOAT_EQ(std::fabs(s[2000]), 0.5f);
    EXPECT_NEAR(std::fabs(s[4409]), 0.5 / 441, 1e-6) << "the decay ends at silence";

    // An exponential slide over two octaves: about 441 Hz at the start, about 1650 Hz at the end.
    t.freq_end = 4 * 441;
    t.attack = t.decay = 0;
    const std::vector<float> slide = tone_render(t);
    int early = 0, late = 0;
    // Each window is about 400 frames, or 1/110 of a second: 441 Hz gives 4 rises in it and 1650
    // Hz gives 15. The tolerance of 1 allows for where in a period the window opens.
    for (size_t i = 1; i < 400; ++i) early += (slide[i - 1] < 0 && slide[i] > 0);
    for (size_t i = 4001; i < 4400; ++i) late += (slide[i - 1] < 0 && slide[i] > 0);
    EXPECT_NEAR(early, 4, 1);
    EXPECT_NEAR(late, 15, 1);
}

// Pattern a is written first but the order starts with b, so rows taken in file order would not
// match. Two rows a pattern and three entries in the order make six rows.
const char* kTune =
    "index = 40\nname = musTest\ntempo = 60\nrows_per_beat = 1\n"
    "instrument lead wave=square volume=0.5 attack=0 release=0\n"
    "instrument drum wave=noise volume=0.25 attack=0 decay=10 sustain=0 release=0\n"
    "channels = lead drum\n"
    "pattern a\nA-4 C-9\n... ---\nend\n"
    "pattern b\nC#4 ...\n--- C-9\nend\n"
    "order = b a b\n";

TEST(MusicFile, ReadsNotesPatternsAndOrder) {
    std::vector<std::string> errors;
    const auto m = music_file_parse("music/t.music", kTune, errors);
    ASSERT_TRUE(m);
    // The message is built only when the check fails, so errors[0] is not touched while the list
    // is empty.
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(m->index, 40);
    EXPECT_EQ(m->name, "musTest");
    ASSERT_EQ(m->channels.size(), 2u);
    EXPECT_EQ(m->channels[0].name, "lead");
    EXPECT_EQ(m->channels[1].wave, Wave::noise);
    using R = std::vector<int>;
    // One inner list per row, one number per channel. Notes count semitones with C-4 at 60, so C#4
    // is 61, A-4 is 69 and C-9 is 120; "..." becomes note_hold and "---" becomes note_off.
    EXPECT_THAT(m->rows, ElementsAre(R{61, note_hold}, R{note_off, 120}, R{69, 120}, R{note_hold, note_off},
                                     R{61, note_hold}, R{note_off, 120}));
    EXPECT_EQ(music_frames(*m), 6 * audio_rate) << "six rows of a second";
}

TEST(MusicFile, FaultsAreNamedByLine) {
    struct Case {
        std::string text;
        const char* message;
        bool usable;
    };
    const std::string head = "index = 3\nname = m\ninstrument i wave=sine\nchannels = i i\n";
    // A pattern without its end is reported at the line that opened it, not where the text stops.
    // The channels must come before the first pattern, since they set how many cells a row needs.
    // In the last case a row lasts a minute, so eleven rows pass the limit of ten.
    const Case cases[] = {
        {head + "pattern p\nC-4\nend\n", "music/m.music:6: a row needs 2 cells", true},
        {head + "pattern p\nC-4 H-4\nend\n", "music/m.music:6: \"H-4\" is no note", true},
        {head + "pattern p\nC-4 C-4\n", "music/m.music:5: pattern \"p\" has no \"end\"", true},
        {head + "pattern p\nC-4 C-4\nend\norder = p q\n", "music/m.music:8: order: no pattern \"q\"", true},
        {head + "instrument j wave=sine bright=1\npattern p\nC-4 C-4\nend\n", "music/m.music:5: unknown instrument key", true},
        {head + "tempo = 0\npattern p\nC-4 C-4\nend\n", "music/m.music:5: tempo must be from 1 to 1000", true},
        {"index = 3\nname = m\nchannels = ghost\npattern p\nC-4\nend\n", "music/m.music:3: channel instrument \"ghost\" is not defined", false},
        {"index = 3\nname = m\ninstrument i\npattern p\nC-4\nend\n", "music/m.music:5: the channels must be named", false},
        {head, "no rows of notes given", false},
        {"index = 3\nname = m\ninstrument i\nchannels = i\ntempo = 1\nrows_per_beat = 1\npattern p\n"
         "C-4\n...\n...\n...\n...\n...\n...\n...\n...\n...\n...\nend\n",  // eleven minutes
         "lasts more than ten minutes", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const auto m = music_file_parse("music/m.music", c.text, errors);
        EXPECT_EQ(m.has_value(), c.usable) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        // One fault can lead to further messages, so only the first is compared.
        EXPECT_THAT(errors[0], HasSubstr(c.message)) << c.text;
    }
}

TEST(MusicFile, AReleasePastTheEndSoundsAgainAtTheStart) {
    std::vector<std::string> errors;
    const auto m = music_file_parse("music/r.music",
                                    "index = 1\nname = r\ntempo = 600\nrows_per_beat = 1\n"
                                    "instrument i wave=square volume=1 attack=0 release=50\n"
                                    "channels = i\npattern p\n---\nA-4\nend\n",
                                    errors);
    ASSERT_TRUE(m);
    const std::vector<float> s = music_render(*m);
    ASSERT_EQ(s.size(), static_cast<size_t>(audio_rate / 5));  // two rows of 100 ms
    // At 600 rows a minute a row is 4410 frames. The note fills the second row up to the end of
    // the buffer, so its 2205-frame release has no room there and is mixed into the first row,
    // where a loop would play it next.
    EXPECT_NE(s[100], 0.0f) << "the tail of the last note";
    EXPECT_EQ(s[audio_rate / 20 + 10], 0.0f) << "silence after the 50 ms tail";
    EXPECT_NE(s[audio_rate / 10 + 10], 0.0f) << "the note itself";
}

// Loaded sounds and playing voices are global, so a reset on both sides keeps a test from seeing
// what another left.
class Resources : public ::testing::Test {
protected:
    void SetUp() override { audio_reset(); }
    void TearDown() override { audio_reset(); }
};

TEST_F(Resources, TheBundledSoundsAndMusicLoadCleanly) {
    const std::vector<std::string> errors = audio_load_assets();
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_TRUE(sound_exists(24));
    EXPECT_TRUE(sound_exists(37));
    EXPECT_EQ(audio_find("musMenu"), 37);
    EXPECT_EQ(audio_get_name(24), "sndJump");
    EXPECT_NEAR(audio_sound_length(24), 0.14, 1e-9);
    EXPECT_TRUE(audio_load_assets().empty()) << "loading twice adds nothing";

    // The menu music loops seamlessly: the mix of two passes repeats exactly.
    const int frames = static_cast<int>(std::lround(audio_sound_length(37) * audio_rate));
    const int v = audio_play_sound(37, 10, true);
    // Two passes of two interleaved channels; audio_render counts in frames, so it gets half the
    // number of floats.
    std::vector<float> mix(4 * static_cast<size_t>(frames));
    audio_render(mix.data(), 2 * frames);
    EXPECT_TRUE(audio_is_playing(v));
    double energy = 0;
    for (size_t i = 0; i < static_cast<size_t>(frames); ++i) {
        ASSERT_EQ(mix[2 * i], mix[2 * (i + frames)]) << i;
        energy += std::fabs(mix[2 * i]);
    }
    // Silence would also repeat exactly, so the mean level of one pass must show that something
    // was heard.
    EXPECT_GT(energy / frames, 0.02) << "the track is not silent";
}

TEST_F(Resources, ATakenIndexOrAnUnknownKindIsRefused) {
    const char* sound = "index = 7\nname = a\nfreq = 300\nduration = 50\n";
    EXPECT_TRUE(audio_load_file("sounds/a.sound", sound).empty());
    const std::vector<std::string> errors = audio_load_file("sounds/b.sound", sound);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "sounds/b.sound: index 7 is taken by sounds/a.sound; this one is left out");
    EXPECT_EQ(audio_sound_length(7), 0.05);
    // The text is the valid one from above, so the refusal rests on the file name's extension
    // alone.
    EXPECT_THAT(audio_load_file("sounds/c.wav", sound), ElementsAre(HasSubstr("neither a .sound nor a .music")));
}

}  // namespace
}  // namespace rt

// The tone generator behind sound effects and music: one oscillator with a pitch slide, vibrato,
// arpeggio and a linear envelope, rendered to mono float samples at the mixer's rate.
#pragma once

#include <cstdint>
#include <vector>

namespace rt {

constexpr int audio_rate = 44100;  // frames per second of every sound and of the mixer

enum class Wave { square, triangle, saw, sine, noise };

// One oscillator's sound. Times are milliseconds, frequencies hertz, pitches semitones.
struct Tone {
    Wave wave = Wave::square;
    double duty = 0.5;          // square: the high part of a period
    double freq = 440;          // at the start
    double freq_end = 440;      // at the end of the slide
    bool exponential = true;    // slide evenly in pitch (true) or in hertz (false)
    double duration = 100;
    double attack = 0;          // rise from silence at the start
    double decay = 0;           // fall to silence at the end
    double volume = 0.5;
    double vibrato_depth = 0;   // semitones up and down
    double vibrato_rate = 0;    // hertz
    std::vector<double> arpeggio;  // semitone offsets, cycled
    double arpeggio_step = 0;      // ms per arpeggio offset
};

// A running oscillator; phase continues across calls so that notes can be joined without clicks.
struct Oscillator {
    double phase = 0;       // 0 .. 1
    double noise_value = 0;
    std::uint32_t noise_state = 0x9e3779b9u;  // a fixed seed: every run sounds the same

    // The next sample (-1 .. 1) of a wave at the frequency, advancing one frame.
    double next(Wave wave, double freq, double duty);
};

// Frames a tone lasts: its duration at the mixer's rate, at least one.
long tone_frames(const Tone& tone);
std::vector<float> tone_render(const Tone& tone);

// Frequency of a semitone offset from a base, 2^(semitones / 12).
double pitch_ratio(double semitones);

}  // namespace rt

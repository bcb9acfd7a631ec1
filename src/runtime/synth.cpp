/*
 * Renders a tone description into float samples. For each sample, tone_render works out the
 * frequency from slide, arpeggio and vibrato, takes the next wave value from one Oscillator, and
 * scales it by envelope and volume. The oscillator carries its phase between samples, so a
 * changing frequency does not restart the wave.
 */
#include "runtime/synth.h"

#include <cmath>

#include "runtime/real.h"

namespace rt {

// 12 semitones double the frequency and -12 halve it.
double pitch_ratio(double semitones) { return semitones == 0 ? 1.0 : power(2.0, semitones / 12.0); }

// Returns the value at the current phase, then advances it for the next call.
double Oscillator::next(Wave wave, double freq, double duty) {
    double out = 0;
    switch (wave) {
        case Wave::square: out = phase < duty ? 1.0 : -1.0; break;
        case Wave::triangle: out = 1.0 - 4.0 * std::fabs(phase - 0.5); break;
        case Wave::saw: out = 2.0 * phase - 1.0; break;
        case Wave::sine: out = dsin(phase * 360.0); break;
        case Wave::noise: out = noise_value; break;
    }
    phase += freq / audio_rate;
    if (phase >= 1.0) {
        // Dropping all whole periods also covers steps above one: 2.25 becomes 0.25.
        phase -= std::floor(phase);
        // Noise holds one random level per period, so its frequency sets how coarse it sounds.
        noise_state ^= noise_state << 13;
        // These shifts map zero to zero, so noise_state must start nonzero.
        noise_state ^= noise_state >> 17;
        noise_state ^= noise_state << 5;
        noise_value = static_cast<double>(noise_state) / 2147483648.0 - 1.0;
    }
    return out;
}

long tone_frames(const Tone& tone) {
    const double frames = std::floor(tone.duration * audio_rate / 1000.0);
    // At least one frame, so tone_render never divides by zero.
    return frames < 1 ? 1 : static_cast<long>(frames);
}

std::vector<float> tone_render(const Tone& tone) {
    const long n = tone_frames(tone);
    std::vector<float> out(static_cast<size_t>(n));
    Oscillator osc;
    const double attack = tone.attack * audio_rate / 1000.0;
    const double decay = tone.decay * audio_rate / 1000.0;
    const double arp_step = tone.arpeggio_step * audio_rate / 1000.0;
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);  // 0 .. 1 of the tone
        // The exponential slide needs both ends positive. Halfway from 100 to 400 it gives 200,
        // the linear one 250.
        double freq = tone.exponential && tone.freq > 0 && tone.freq_end > 0
                          ? tone.freq * power(tone.freq_end / tone.freq, t)
                          : tone.freq + (tone.freq_end - tone.freq) * t;
        if (!tone.arpeggio.empty() && arp_step >= 1) {
            // Notes repeat in order: with a step of 100 frames and three notes, frame 450 plays
            // note 4 % 3 = 1.
            const size_t k = static_cast<size_t>(static_cast<double>(i) / arp_step) % tone.arpeggio.size();
            freq *= pitch_ratio(tone.arpeggio[k]);
        }
        if (tone.vibrato_depth != 0 && tone.vibrato_rate > 0) {
            const double seconds = static_cast<double>(i) / audio_rate;
            freq *= pitch_ratio(tone.vibrato_depth * dsin(360.0 * tone.vibrato_rate * seconds));
        }
        double env = 1.0;
        if (attack > 0 && i < attack) env = i / attack;
        const double left = static_cast<double>(n - i);
        // Where attack and decay overlap, the lower level wins.
        if (decay > 0 && left < decay) env = std::fmin(env, left / decay);
        out[static_cast<size_t>(i)] = static_cast<float>(osc.next(tone.wave, freq, tone.duty) * env * tone.volume);
    }
    return out;
}

}  // namespace rt

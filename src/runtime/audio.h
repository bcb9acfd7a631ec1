// The mixer: sound resources by index, voices that play them, gains with linear fades.
//
// Sound effects and music tracks share one index space (the game plays music through
// audio_play_sound too). Every play gets a new voice handle, counted up from audio_first_voice,
// so a handle never names a sound index. Time moves either by the audio device pulling samples
// (audio_render from its thread) or, with no device, by the frame loop calling
// audio_advance_ms every step; both give the same voices, lengths and fades.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/synth.h"

namespace rt {

constexpr int audio_first_voice = 100000;
// Enough for any burst the game makes (its splash starts 130 at once); past it the voice with
// the lowest priority, the oldest among equals, gives way.
constexpr int audio_voice_limit = 1024;

// --- Resources ---
// Reads the bundled .sound and .music files once (later calls do nothing); every fault is
// reported through show_error(..., false) and returned as "path:line: message" lines.
std::vector<std::string> audio_load_assets();
// Reads one file's text; the kind follows the extension. Faults as above.
std::vector<std::string> audio_load_file(std::string_view path, std::string_view text);
// A sound made of samples (mono, audio_rate frames per second).
void audio_register_samples(int index, std::string name, std::vector<float> samples);
// Forgets every resource and voice (tests).
void audio_reset();
bool sound_exists(int index);
double audio_sound_length(int index);  // seconds; 0 when none
std::string audio_get_name(int index);  // "" when none
int audio_find(const std::string& name);  // -1 when none

// --- Voices ---
// Starts a voice of the sound; -1 when the sound does not exist (or every voice has a higher
// priority at the limit).
int audio_play_sound(int sound, double priority, bool loop);
// A voice, or every voice of a sound index.
void audio_stop_sound(int id);
// Fades linearly from the present gain to gain over ms (0: at once). For a sound index: every
// voice of it, and the start gain of its later voices.
void audio_sound_gain(int id, double gain, double ms);
double audio_sound_get_gain(int id);  // a voice's present gain, or a sound's start gain
bool audio_is_playing(int id);        // a voice, or any voice of a sound index
void audio_stop_all();
void sound_stop_all();  // every voice, music too
void audio_master_gain(double gain);
double audio_get_master_gain();
int audio_voice_count();

// --- Time and output ---
// Mixes the next frames into out (stereo, interleaved, 2 * frames floats, -1 .. 1) and moves
// every voice on by as much.
void audio_render(float* out, int frames);
// Moves every voice on by ms without producing sound; does nothing while a device pulls.
void audio_advance_ms(double ms);
// A device backend says it pulls samples from now on (true) or no more (false); attaching
// renders every resource's samples so that the device thread never has to.
void audio_device_attach(bool attached);

}  // namespace rt

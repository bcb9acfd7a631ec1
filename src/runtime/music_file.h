// Music files (assets/music/*.music): an index, a name, a tempo, instruments and note patterns
// played one row at a time, one column per channel, like a tracker. The format is described
// in assets/README.md. A track is rendered to samples once and looped by the mixer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/synth.h"

namespace rt {

struct Instrument {
    std::string name;
    Wave wave = Wave::square;
    double duty = 0.5;
    double volume = 0.5;
    double attack = 2;     // ms from silence to full
    double decay = 0;      // ms from full to the sustain level
    double sustain = 1;    // level held while the note lasts, 0 .. 1
    double release = 20;   // ms from the level at the note's end to silence
    double vibrato_depth = 0;
    double vibrato_rate = 0;
};

// A cell of a row: a note (its number, 60 = C-4, 69 = A-4 at 440 Hz), or one of these.
constexpr int note_hold = -1;  // "..." the channel goes on as it was
constexpr int note_off = -2;   // "---" the sounding note is released

struct MusicFile {
    int index = -1;
    std::string name;
    double tempo = 120;     // beats per minute
    int rows_per_beat = 4;
    double volume = 1;
    std::vector<Instrument> channels;    // the instrument of each channel
    std::vector<std::vector<int>> rows;  // the whole track, patterns laid out in order
};

std::optional<MusicFile> music_file_parse(std::string_view path, std::string_view text,
                                          std::vector<std::string>& errors);

long music_frames(const MusicFile& music);
// The track as samples; a note's release that outlasts the end sounds again from the start,
// so that the loop joins without a gap.
std::vector<float> music_render(const MusicFile& music);

}  // namespace rt

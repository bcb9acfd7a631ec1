// Sound-effect files (assets/sounds/*.sound): an index, a name and the synthesis parameters of
// one tone, as "key = value" lines. The format is described in assets/README.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/synth.h"

namespace rt {

constexpr int sound_index_limit = 100000;  // sound indices are 0 .. limit - 1; voices lie above

struct SoundFile {
    int index = -1;
    std::string name;
    Tone tone;
};

// Reads a sound file. Every fault adds a "path:line: message" line to errors; a bad line is
// skipped and the rest still counts; a file without index, name, frequency or duration gives
// nothing.
std::optional<SoundFile> sound_file_parse(std::string_view path, std::string_view text,
                                          std::vector<std::string>& errors);

}  // namespace rt

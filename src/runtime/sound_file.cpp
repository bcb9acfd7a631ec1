/*
 * Builds one SoundFile from text, line by line: the key before the "=" decides how the value is
 * read and which field it lands in. The sound_text readers add their own complaints and leave the
 * target alone on failure, so a bad line keeps the default or what an earlier line gave. A
 * repeated key overwrites the earlier one. What must be present is checked only after the last
 * line, so the order of the lines is free.
 */
#include "runtime/sound_file.h"

#include <cmath>

#include "runtime/sound_text.h"

namespace rt {

namespace {

using namespace sound_text;

// The parameters that take one number, with the span each accepts.
struct NumberKey {
    std::string_view key;
    double lo, hi;
    // A pointer to member lets one read_number call below fill whichever field the key names.
    double Tone::*field;
};
constexpr NumberKey kNumbers[] = {
    {"freq", 1, 44100, &Tone::freq},
    {"freq_end", 1, 44100, &Tone::freq_end},
    {"duration", 1, 60000, &Tone::duration},
    {"attack", 0, 60000, &Tone::attack},
    {"decay", 0, 60000, &Tone::decay},
    {"volume", 0, 1, &Tone::volume},
    {"duty", 0.01, 0.99, &Tone::duty},
    {"vibrato_depth", 0, 24, &Tone::vibrato_depth},
    {"vibrato_rate", 0, 100, &Tone::vibrato_rate},
    {"arpeggio_step", 1, 10000, &Tone::arpeggio_step},
};

}  // namespace

std::optional<SoundFile> sound_file_parse(std::string_view path, std::string_view text,
                                          std::vector<std::string>& errors) {
    SoundFile out;
    // Set only once a value has passed its range check, so a file whose only freq is 0 counts as
    // having none.
    bool have_freq = false, have_freq_end = false, have_duration = false;
    for (const Line& l : lines_of(text)) {
        std::string_view key, value;
        if (!split_assignment(l.text, key, value)) {
            errors.push_back(complaint(path, l.number, "expected \"key = value\", got \"" + std::string(l.text) + "\""));
            continue;
        }
        if (key == "index") {
            double v = 0;
            // The range keeps a read index from ever being -1, the value that marks a missing one;
            // whole numbers make the cast exact.
            if (read_number(path, l.number, key, value, 0, sound_index_limit - 1, true, v, errors)) {
                out.index = static_cast<int>(v);
            }
        } else if (key == "name") {
            if (value.empty()) errors.push_back(complaint(path, l.number, "name is empty"));
            else out.name = std::string(value);
        } else if (key == "wave") {
            read_wave(path, l.number, value, out.tone.wave, errors);
        } else if (key == "slide") {
            if (value == "linear") out.tone.exponential = false;
            else if (value == "exponential") out.tone.exponential = true;
            else errors.push_back(complaint(path, l.number, "slide must be linear or exponential"));
        } else if (key == "arpeggio") {
            std::vector<double> steps;
            bool ok = true;
            for (std::string_view w : words_of(value)) {
                double v = 0;
                // The call stands before "&& ok" so that each bad word gets its complaint even
                // after an earlier one failed.
                ok = read_number(path, l.number, key, w, -48, 48, false, v, errors) && ok;
                steps.push_back(v);
            }
            // One bad step drops the whole list; an empty value gives an empty list.
            if (ok) out.tone.arpeggio = std::move(steps);
        } else {
            const NumberKey* nk = nullptr;
            for (const NumberKey& k : kNumbers) {
                if (k.key == key) nk = &k;
            }
            if (!nk) {
                errors.push_back(complaint(path, l.number, "unknown key \"" + std::string(key) + "\""));
                continue;
            }
            if (read_number(path, l.number, key, value, nk->lo, nk->hi, false, out.tone.*(nk->field), errors)) {
                have_freq = have_freq || key == "freq";
                have_freq_end = have_freq_end || key == "freq_end";
                have_duration = have_duration || key == "duration";
            }
        }
    }
    // Without a valid freq_end the pitch stays put: freq = 440 alone gives 440 to 440.
    if (!have_freq_end) out.tone.freq_end = out.tone.freq;
    // Names just the first thing missing, in this order.
    const char* missing = out.index < 0 ? "index" : out.name.empty() ? "name" : !have_freq ? "freq" : !have_duration ? "duration" : nullptr;
    if (missing) {
        errors.push_back(complaint(path, 0, std::string("no ") + missing + " given; the sound is left out"));
        return std::nullopt;
    }
    return out;
}

}  // namespace rt

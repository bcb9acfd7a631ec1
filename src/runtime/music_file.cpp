/*
 * Turns the text of a music file into a MusicFile, and a MusicFile into samples that can be played
 * in a loop. Parsing hands one line at a time to a Reader, which collects instruments, channel
 * names, patterns and the order. A final step resolves the names and joins the patterns into one
 * list of rows. Faults go to the caller's error list with their line, and reading goes on after
 * them; just a few make the result empty. Rendering works from the finished MusicFile alone: it
 * mixes the notes channel by channel into one buffer, then clips it.
 */
#include "runtime/music_file.h"

#include <cmath>

#include "runtime/real.h"
#include "runtime/sound_file.h"
#include "runtime/sound_text.h"

namespace rt {

namespace {

using namespace sound_text;

constexpr size_t kMaxChannels = 16;
constexpr double kMaxSeconds = 600;  // a track longer than ten minutes is surely a typing slip

// One numeric instrument setting: its key, the range it is checked against and the Instrument
// field it fills, so one loop serves all such keys.
struct InstrumentKey {
    std::string_view key;
    double lo, hi;
    double Instrument::*field;
};
// Attack, decay and release are milliseconds, vibrato_depth is semitones and vibrato_rate is
// swings per second, as the rendering below uses them. "wave" is absent because its value is no
// number.
constexpr InstrumentKey kInstrumentKeys[] = {
    {"duty", 0.01, 0.99, &Instrument::duty},
    {"volume", 0, 1, &Instrument::volume},
    {"attack", 0, 60000, &Instrument::attack},
    {"decay", 0, 60000, &Instrument::decay},
    {"sustain", 0, 1, &Instrument::sustain},
    {"release", 0, 60000, &Instrument::release},
    {"vibrato_depth", 0, 24, &Instrument::vibrato_depth},
    {"vibrato_rate", 0, 100, &Instrument::vibrato_rate},
};

// "C-4", "F#3": a letter, "-" or "#", an octave digit; "..." holds, "---" releases.
bool parse_cell(std::string_view cell, int& out) {
    // The comma stores the value and then returns true. Rendering tells both marks from notes by
    // their being negative.
    if (cell == "...") return out = note_hold, true;
    if (cell == "---") return out = note_off, true;
    if (cell.size() != 3) return false;
    // Semitones above C, indexed from A. The octave turns over at C, so A and B hold the largest
    // values.
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = cell[0];
    if (letter >= 'a' && letter <= 'g') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'G') return false;
    if (cell[1] != '-' && cell[1] != '#') return false;
    if (cell[2] < '0' || cell[2] > '9') return false;
    // C-4 gives (4 + 1) * 12 + 0 = 60, and A-4 gives 69, the note rendering tunes to 440 Hz. A
    // sharp is plain addition, so B#4 is 72, the same as C-5.
    out = (cell[2] - '0' + 1) * 12 + kSemitone[letter - 'A'] + (cell[1] == '#' ? 1 : 0);
    return true;
}

struct Pattern {
    std::string name;
    std::vector<std::vector<int>> rows;
};

// Everything gathered while the lines go by. Names stay text until finish(), so an instrument may
// be defined after the channels that use it, and a pattern after the order that plays it.
struct Reader {
    std::string_view path;
    std::vector<std::string>& errors;
    MusicFile music;
    std::vector<Instrument> instruments;
    std::vector<std::pair<std::string, int>> channel_names;  // name and line
    std::vector<Pattern> patterns;
    std::vector<std::pair<std::string, int>> order;
    bool have_order = false;
    // The pattern being filled, or null between patterns. It points into the vector above, so
    // nothing may be added to patterns while it is set; line() ensures this by reading every line
    // but "end" as a row.
    Pattern* open = nullptr;
    int open_line = 0;

    void complain(int line, const std::string& message) { errors.push_back(complaint(path, line, message)); }

    // A bad key or value is complained of and the rest of the line still read, so the instrument
    // exists and the channels naming it don't fail too.
    void instrument(const Line& l, const std::vector<std::string_view>& words) {
        // A "=" in the second word means the name was forgotten, as in "instrument duty=0.5".
        if (words.size() < 2 || words[1].find('=') != std::string_view::npos) {
            complain(l.number, "an instrument needs a name: \"instrument NAME key=value ...\"");
            return;
        }
        Instrument ins;
        ins.name = std::string(words[1]);
        for (size_t i = 2; i < words.size(); ++i) {
            std::string_view key, value;
            if (!split_assignment(words[i], key, value)) {
                complain(l.number, "expected key=value, got \"" + std::string(words[i]) + "\"");
                continue;
            }
            if (key == "wave") {
                read_wave(path, l.number, value, ins.wave, errors);
                continue;
            }
            const InstrumentKey* k = nullptr;
            for (const InstrumentKey& c : kInstrumentKeys) {
                if (c.key == key) k = &c;
            }
            if (!k) complain(l.number, "unknown instrument key \"" + std::string(key) + "\"");
            else read_number(path, l.number, key, value, k->lo, k->hi, false, ins.*(k->field), errors);
        }
        // Replacing in place keeps names unique, which the lookup in finish() counts on.
        for (Instrument& other : instruments) {
            if (other.name == ins.name) {
                complain(l.number, "instrument \"" + ins.name + "\" is defined twice; the later one counts");
                other = ins;
                return;
            }
        }
        instruments.push_back(ins);
    }

    // Cell n belongs to the nth channel name, so the channels must be known first. With too few
    // cells the remaining channels hold; surplus cells are dropped.
    void row(const Line& l) {
        const std::vector<std::string_view> cells = words_of(l.text);
        if (channel_names.empty()) {
            complain(l.number, "the channels must be named before the first pattern");
            return;
        }
        if (cells.size() != channel_names.size()) {
            complain(l.number, "a row needs " + std::to_string(channel_names.size()) + " cells, one per channel; this one has " +
                                   std::to_string(cells.size()));
        }
        // A faulty cell holds, so that the rows after it keep their time.
        std::vector<int> out(channel_names.size(), note_hold);
        for (size_t c = 0; c < cells.size() && c < out.size(); ++c) {
            if (!parse_cell(cells[c], out[c])) {
                complain(l.number, "\"" + std::string(cells[c]) + "\" is no note (C-4, F#3, ... or ---)");
                out[c] = note_hold;
            }
        }
        open->rows.push_back(std::move(out));
    }

    void setting(const Line& l, std::string_view key, std::string_view value) {
        double v = 0;
        if (key == "index") {
            // Whole-number settings are read into v and cast once accepted; the fractional ones go
            // straight into their field.
            if (read_number(path, l.number, key, value, 0, sound_index_limit - 1, true, v, errors)) music.index = static_cast<int>(v);
        } else if (key == "name") {
            if (value.empty()) complain(l.number, "name is empty");
            else music.name = std::string(value);
        } else if (key == "tempo") {
            read_number(path, l.number, key, value, 1, 1000, false, music.tempo, errors);
        } else if (key == "rows_per_beat") {
            if (read_number(path, l.number, key, value, 1, 64, true, v, errors)) music.rows_per_beat = static_cast<int>(v);
        } else if (key == "volume") {
            read_number(path, l.number, key, value, 0, 1, false, music.volume, errors);
        } else if (key == "channels") {
            const std::vector<std::string_view> names = words_of(value);
            if (names.empty() || names.size() > kMaxChannels) {
                complain(l.number, "channels: give from 1 to " + std::to_string(kMaxChannels) + " instrument names");
            } else if (!channel_names.empty()) {
                // Rows already read have the width of the first list, so a second one can't
                // replace it.
                complain(l.number, "channels are given twice; the first list counts");
            } else {
                for (std::string_view n : names) channel_names.emplace_back(std::string(n), l.number);
            }
        } else if (key == "order") {
            // Noted even when the list is empty, so an empty order plays nothing rather than
            // falling back to all patterns. Several order lines add up.
            have_order = true;
            for (std::string_view n : words_of(value)) order.emplace_back(std::string(n), l.number);
        } else {
            complain(l.number, "unknown key \"" + std::string(key) + "\"");
        }
    }

    // The line must hold at least one word. Instruments and patterns are recognised before
    // assignments, because an instrument line contains "=" as well.
    void line(const Line& l) {
        const std::vector<std::string_view> words = words_of(l.text);
        if (open) {
            if (l.text == "end") open = nullptr;
            else row(l);
            return;
        }
        if (words[0] == "instrument") return instrument(l, words);
        if (words[0] == "pattern") {
            if (words.size() != 2) return complain(l.number, "expected \"pattern NAME\"");
            for (const Pattern& p : patterns) {
                if (p.name == words[1]) return complain(l.number, "pattern \"" + p.name + "\" is defined twice");
            }
            patterns.push_back({std::string(words[1]), {}});
            open = &patterns.back();
            open_line = l.number;
            return;
        }
        std::string_view key, value;
        if (!split_assignment(l.text, key, value)) {
            return complain(l.number, "expected \"key = value\", \"instrument ...\" or \"pattern NAME\", got \"" + std::string(l.text) + "\"");
        }
        setting(l, key, value);
    }

    // Resolves names and decides whether the music is usable. An unclosed pattern or an unknown
    // name in the order is only complained of; an undefined channel instrument, a missing part or
    // too great a length rejects the track.
    bool finish() {
        if (open) complain(open_line, "pattern \"" + open->name + "\" has no \"end\"; it runs to the end of the file");
        bool ok = true;
        for (const auto& [name, line] : channel_names) {
            const Instrument* found = nullptr;
            for (const Instrument& ins : instruments) {
                if (ins.name == name) found = &ins;
            }
            if (!found) {
                complain(line, "channel instrument \"" + name + "\" is not defined");
                ok = false;
            } else {
                // Each channel gets its own copy, so one instrument may serve several channels and
                // the MusicFile doesn't depend on the Reader.
                music.channels.push_back(*found);
            }
        }
        // Without an order, the patterns play once each as they stand in the file. With one, "a b
        // a" appends the rows of a twice.
        if (!have_order) {
            for (const Pattern& p : patterns) music.rows.insert(music.rows.end(), p.rows.begin(), p.rows.end());
        }
        for (const auto& [name, line] : order) {
            const Pattern* found = nullptr;
            for (const Pattern& p : patterns) {
                if (p.name == name) found = &p;
            }
            if (!found) complain(line, "order: no pattern \"" + name + "\"");
            else music.rows.insert(music.rows.end(), found->rows.begin(), found->rows.end());
        }
        const char* missing = music.index < 0            ? "index"
                              : music.name.empty()       ? "name"
                              : channel_names.empty()    ? "channels"
                              : music.rows.empty() && ok ? "rows of notes"
                                                         : nullptr;
        if (missing) complain(0, std::string("no ") + missing + " given; the music is left out");
        if (!missing && ok && music_frames(music) > kMaxSeconds * audio_rate) {
            complain(0, "the track lasts more than ten minutes; the music is left out");
            ok = false;
        }
        return ok && !missing;
    }
};

// Loudness from 0 to 1, i frames after the note began: up to 1, down to the sustain level, then
// level. With sustain 0.5, halfway through the decay gives 1 - 0.5 * 0.5 = 0.75. A zero attack or
// decay fails its test for every i from 0 on, so nothing is divided by zero.
double envelope(const Instrument& ins, long i) {
    const double a = ins.attack * audio_rate / 1000.0;
    const double d = ins.decay * audio_rate / 1000.0;
    if (i < a) return i / a;
    if (i < a + d) return 1.0 - (1.0 - ins.sustain) * (i - a) / d;
    return ins.sustain;
}

// Each start is computed from the beginning and rounded by itself, so rounding errors don't add up
// over a long track. At tempo 120 with 4 rows per beat, row 8 starts at 8 * 60 / 480 = 1 second.
long row_start(const MusicFile& m, size_t row) {
    return std::lround(static_cast<double>(row) * 60.0 * audio_rate / (m.tempo * m.rows_per_beat));
}

}  // namespace

std::optional<MusicFile> music_file_parse(std::string_view path, std::string_view text,
                                          std::vector<std::string>& errors) {
    Reader r{path, errors, {}, {}, {}, {}, {}, false, nullptr, 0};
    for (const Line& l : lines_of(text)) r.line(l);
    if (!r.finish()) return std::nullopt;
    // A member is not moved by a plain return, so the move is spelled out to avoid copying the
    // rows.
    return std::move(r.music);
}

// The row after the last one starts where the track ends.
long music_frames(const MusicFile& music) { return row_start(music, music.rows.size()); }

std::vector<float> music_render(const MusicFile& m) {
    const long length = music_frames(m);
    std::vector<float> out(static_cast<size_t>(length > 0 ? length : 0));
    // Besides sparing work, this keeps the modulo below from dividing by zero.
    if (length <= 0) return out;
    const size_t rows = m.rows.size();
    for (size_t c = 0; c < m.channels.size(); ++c) {
        const Instrument& ins = m.channels[c];
        const double release = ins.release * audio_rate / 1000.0;
        for (size_t r = 0; r < rows; ++r) {
            const int note = c < m.rows[r].size() ? m.rows[r][c] : note_hold;
            if (note < 0) continue;
            // The note sounds until the next cell in its channel that isn't a hold, be it a note
            // or a release, or until the track ends. Cells missing from a short row count as
            // holds.
            size_t e = r + 1;
            while (e < rows && (c >= m.rows[e].size() || m.rows[e][c] == note_hold)) ++e;
            const long start = row_start(m, r);
            const long gate = row_start(m, e) - start;
            const long frames = gate + static_cast<long>(release);
            // The release fades from the level reached when the gate closes, which may be in
            // mid-attack, so the loudness doesn't jump there.
            const double level_at_gate = envelope(ins, gate);
            const double freq = 440.0 * pitch_ratio(note - 69);
            // A new oscillator for each note; the release of the previous note has its own and may
            // still sound beneath this one.
            Oscillator osc;
            for (long i = 0; i < frames; ++i) {
                // With no release, frames equals gate and the division is never reached.
                double env = i < gate ? envelope(ins, i) : level_at_gate * (1.0 - (i - gate) / release);
                double f = freq;
                if (ins.vibrato_depth != 0 && ins.vibrato_rate > 0) {
                    f *= pitch_ratio(ins.vibrato_depth * dsin(360.0 * ins.vibrato_rate * i / audio_rate));
                }
                const double s = osc.next(ins.wave, f, ins.duty) * env * ins.volume * m.volume;
                // A release running past the end is mixed into the start of the track, so the loop
                // repeats without cutting it off.
                out[static_cast<size_t>((start + i) % length)] += static_cast<float>(s);
            }
        }
    }
    // Clipped after all channels are summed, since a sum that is too large midway may be brought
    // back into range by a later channel.
    for (float& s : out) s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    return out;
}

}  // namespace rt

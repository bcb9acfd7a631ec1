/*
 * Collects the mixer's output in memory, step after step, and writes it as one WAV file when asked
 * to save.
 */
#include "app/sound_record.h"

#include <cmath>
#include <cstdint>
#include <fstream>

#include "runtime/audio.h"
#include "runtime/synth.h"

namespace app {

namespace {

// Low byte first, as WAV requires, whatever the byte order of the machine.
void put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.write(b, 4);
}
void put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

}  // namespace

void SoundRecord::add_ms(double ms) {
    if (!std::isfinite(ms) || ms <= 0) return;
    // The part of a frame left over is carried to the next call, so rounding does not add up:
    // steps of 882.5 frames render 882, then 883.
    frames_owed_ += ms * rt::audio_rate / 1000.0;
    const double whole = std::floor(frames_owed_);
    frames_owed_ -= whole;
    const int frames = static_cast<int>(whole);
    if (frames <= 0) return;
    const size_t at = samples_.size();
    // Two floats per frame. Growing may move the buffer, so the write pointer is taken afterwards.
    samples_.resize(at + 2 * static_cast<size_t>(frames));
    rt::audio_render(samples_.data() + at, frames);
}

bool SoundRecord::save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples_.size() * sizeof(float));
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples.
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 3);  // IEEE float
    put16(out, 2);
    put32(out, rt::audio_rate);
    put32(out, rt::audio_rate * 2 * 4);
    put16(out, 2 * 4);
    put16(out, 32);
    out.write("data", 4);
    put32(out, bytes);
    out.write(reinterpret_cast<const char*>(samples_.data()), bytes);
    return static_cast<bool>(out);
}

}  // namespace app

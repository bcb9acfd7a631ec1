/*
 * Plays sounds in software: a resource holds the samples of one index, and each play adds a voice
 * with its own position, gain and fade. All state sits in one Mixer behind one mutex, because a
 * device thread may render while the game plays and stops voices. move_voice carries voices
 * forward, frame by frame in audio_render or in one jump in audio_advance_ms, and ended voices are
 * erased. Samples are made when first needed, except that loading and attaching make them ahead
 * while a device pulls.
 */
#include "runtime/audio.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "runtime/assets.h"
#include "runtime/debug.h"
#include "runtime/music_file.h"
#include "runtime/sound_file.h"
#include "runtime/sound_text.h"

namespace rt {

namespace {

struct Resource {
    std::string name;
    std::string source;  // the file it came from, for complaints about a taken index
    // Known before any samples exist, so lengths and the ends of voices work without rendering.
    long frames = 0;
    std::function<std::vector<float>()> make;  // renders the samples when first needed
    std::vector<float> samples;
    bool rendered = false;
    double gain = 1;  // start gain of new voices
};

// pos is the next frame to play. A fade runs from fade_from to fade_to over fade_total frames, of
// which fade_done have passed; equal counts mean that no fade is running.
struct Voice {
    int handle = 0;
    int sound = 0;
    double priority = 0;
    bool loop = false;
    long pos = 0;
    double gain = 1;
    double fade_from = 1, fade_to = 1;
    long fade_total = 0, fade_done = 0;
};

struct Mixer {
    std::mutex mutex;  // the device thread renders while the game plays and stops voices
    std::map<int, Resource> sounds;
    std::vector<Voice> voices;
    int next_handle = audio_first_voice;
    double master = 1;
    double frames_owed = 0;  // the fraction of a frame that audio_advance_ms has not yet moved
    bool device = false;
    bool assets_loaded = false;
};

// Built at the first call, so it is ready even for callers that run during static initialisation.
Mixer& mixer() {
    static Mixer m;
    return m;
}

// Not-a-number, infinite and negative gains all become 0, which is silence.
double clean_gain(double g) { return std::isfinite(g) && g > 0 ? g : 0.0; }

void start_fade(Voice& v, double gain, double ms) {
    const double frames = std::isfinite(ms) && ms > 0 ? std::round(ms * audio_rate / 1000.0) : 0;
    // Starting from the present gain lets a new fade replace a running one without a jump in
    // loudness.
    v.fade_from = v.gain;
    v.fade_to = gain;
    v.fade_done = 0;
    v.fade_total = frames > 1e12 ? static_cast<long>(1e12) : static_cast<long>(frames);
    // move_fade skips a fade with no frames left, so an immediate change has to be applied here.
    if (v.fade_total == 0) v.gain = gain;
}

// The last frame takes the target itself, so rounding cannot leave the gain beside it. From 1 to 0
// over 100 frames, 25 frames give 0.75.
void move_fade(Voice& v, long frames) {
    if (v.fade_done >= v.fade_total) return;
    v.fade_done = std::min(v.fade_total, v.fade_done + frames);
    v.gain = v.fade_done == v.fade_total
                 ? v.fade_to
                 : v.fade_from + (v.fade_to - v.fade_from) * static_cast<double>(v.fade_done) / static_cast<double>(v.fade_total);
}

// Moves a voice on; false once it has ended.
bool move_voice(Voice& v, long frames, long length) {
    move_fade(v, frames);
    // Ends voices of empty sounds, and keeps the modulo below from dividing by zero.
    if (length <= 0) return false;
    v.pos += frames;
    if (v.pos < length) return true;
    if (!v.loop) return false;
    // The overshoot is kept, so a loop stays in time after a long jump: at 90 of 100 frames,
    // moving 250 gives 340 and lands on 40.
    v.pos %= length;
    return true;
}

// Renders at the first call and keeps the result. For a resource already in the mixer the caller
// must hold the mutex.
const std::vector<float>& samples_of(Resource& r) {
    if (!r.rendered) {
        if (r.make) r.samples = r.make();
        // audio_render reads up to frames without looking at the vector's size, so a short result
        // is filled with silence and a long one is cut.
        r.samples.resize(static_cast<size_t>(r.frames));
        r.rendered = true;
    }
    return r.samples;
}

// The functions that take an id rely on this split: from audio_first_voice up it is a voice, below
// that a sound index.
bool is_voice(int id) { return id >= audio_first_voice; }

// Whether id names the voice: its handle, or the index of the sound it plays.
bool names(int id, const Voice& v) { return is_voice(id) ? v.handle == id : v.sound == id; }

template <typename F>
void each_voice_of(Mixer& m, int id, F f) {
    for (Voice& v : m.voices) {
        if (names(id, v)) f(v);
    }
}

// Takes the mutex itself, which is not recursive, so it must not be called with the lock held.
bool device_attached() {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    return m.device;
}

// The first resource at an index keeps it; a later one is dropped, and the returned complaint
// names both sources.
std::vector<std::string> add_resource(int index, Resource r) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    auto it = m.sounds.find(index);
    if (it != m.sounds.end()) {
        return {r.source + ": index " + std::to_string(index) + " is taken by " + it->second.source +
                "; this one is left out"};
    }
    m.sounds.emplace(index, std::move(r));
    return {};
}

}  // namespace

// A file that yields no sound or track adds nothing. Complaints the parser made beside a usable
// result are returned as well.
std::vector<std::string> audio_load_file(std::string_view path, std::string_view text) {
    std::vector<std::string> errors;
    Resource r;
    r.source = std::string(path);
    int index = -1;
    if (path.ends_with(".sound")) {
        auto sound = sound_file_parse(path, text, errors);
        if (!sound) return errors;
        index = sound->index;
        r.name = sound->name;
        r.frames = tone_frames(sound->tone);
        // The tone is copied into the function, because the parsed file is gone by the time the
        // samples may be needed.
        r.make = [tone = sound->tone] { return tone_render(tone); };
    } else if (path.ends_with(".music")) {
        auto music = music_file_parse(path, text, errors);
        if (!music) return errors;
        index = music->index;
        r.name = music->name;
        // Has to be read before the next statement moves the track's contents away.
        r.frames = music_frames(*music);
        r.make = [music = std::move(*music)] { return music_render(music); };
    } else {
        errors.push_back(sound_text::complaint(path, 0, "neither a .sound nor a .music file"));
        return errors;
    }
    // With a device pulling, render here rather than on its thread at the first play.
    if (device_attached()) samples_of(r);
    for (std::string& e : add_resource(index, std::move(r))) errors.push_back(std::move(e));
    return errors;
}

std::vector<std::string> audio_load_assets() {
    {
        // This inner scope gives up the lock before the files are read; audio_load_file takes the
        // same mutex and would otherwise block forever.
        Mixer& m = mixer();
        std::lock_guard lock(m.mutex);
        if (m.assets_loaded) return {};
        m.assets_loaded = true;
    }
    std::vector<std::string> errors;
    for (const char* kind : {".sound", ".music"}) {
        for (const AssetFile& f : asset_files_of_kind(kind)) {
            for (std::string& e : audio_load_file(f.path, f.text)) errors.push_back(std::move(e));
        }
    }
    for (const std::string& e : errors) show_error(e, false);
    return errors;
}

// Unlike a loaded file, this replaces whatever holds the index; an index out of range is ignored.
void audio_register_samples(int index, std::string name, std::vector<float> samples) {
    if (index < 0 || index >= sound_index_limit) return;
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    // Voices of what was there before would read past the new samples.
    std::erase_if(m.voices, [index](const Voice& v) { return v.sound == index; });
    Resource& r = m.sounds[index];
    // Drops the old render function and puts the start gain back to 1.
    r = Resource{};
    r.name = std::move(name);
    r.source = r.name;
    r.frames = static_cast<long>(samples.size());
    r.samples = std::move(samples);
    r.rendered = true;
}

// The device flag and the handle counter are left alone, so a handle given out before the reset
// does not name a later voice.
void audio_reset() {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    m.sounds.clear();
    m.voices.clear();
    m.master = 1;
    m.frames_owed = 0;
    m.assets_loaded = false;
}

bool sound_exists(int index) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    return m.sounds.count(index) > 0;
}

double audio_sound_length(int index) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    auto it = m.sounds.find(index);
    return it == m.sounds.end() ? 0.0 : static_cast<double>(it->second.frames) / audio_rate;
}

std::string audio_get_name(int index) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    auto it = m.sounds.find(index);
    return it == m.sounds.end() ? std::string() : it->second.name;
}

int audio_find(const std::string& name) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    // The map is walked in index order, so among equal names the lowest index is found.
    for (const auto& [index, r] : m.sounds) {
        if (r.name == name) return index;
    }
    return -1;
}

int audio_play_sound(int sound, double priority, bool loop) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    auto it = m.sounds.find(sound);
    if (it == m.sounds.end()) return -1;
    // Not-a-number would break the ordering that picks the weakest voice below.
    if (!std::isfinite(priority)) priority = 0;
    if (m.voices.size() >= static_cast<size_t>(audio_voice_limit)) {
        auto weakest = std::min_element(m.voices.begin(), m.voices.end(), [](const Voice& a, const Voice& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.handle < b.handle;
        });
        // Only a lower priority is refused. When all voices are equal to the new one, the oldest
        // makes way for it.
        if (weakest->priority > priority) return -1;
        m.voices.erase(weakest);
    }
    Voice v;
    v.handle = m.next_handle++;
    v.sound = sound;
    v.priority = priority;
    v.loop = loop;
    v.gain = v.fade_from = v.fade_to = it->second.gain;
    // A sound without frames still returns a handle, but no voice is kept and audio_is_playing
    // says false for it.
    if (it->second.frames > 0) m.voices.push_back(v);
    return v.handle;
}

void audio_stop_sound(int id) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    std::erase_if(m.voices, [id](const Voice& v) { return names(id, v); });
}

void audio_sound_gain(int id, double gain, double ms) {
    if (!std::isfinite(gain)) return;
    gain = clean_gain(gain);
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    if (!is_voice(id)) {
        auto it = m.sounds.find(id);
        if (it == m.sounds.end()) return;
        // The start gain changes at once, even while the voices already playing fade over ms.
        it->second.gain = gain;
    }
    each_voice_of(m, id, [&](Voice& v) { start_fade(v, gain, ms); });
}

double audio_sound_get_gain(int id) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    if (!is_voice(id)) {
        auto it = m.sounds.find(id);
        return it == m.sounds.end() ? 0.0 : it->second.gain;
    }
    // Stays 0 when the handle names no living voice.
    double gain = 0;
    each_voice_of(m, id, [&](Voice& v) { gain = v.gain; });
    return gain;
}

bool audio_is_playing(int id) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    bool found = false;
    each_voice_of(m, id, [&](Voice&) { found = true; });
    return found;
}

void audio_stop_all() {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    m.voices.clear();
}

void sound_stop_all() { audio_stop_all(); }

void audio_master_gain(double gain) {
    if (!std::isfinite(gain)) return;
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    m.master = clean_gain(gain);
}

double audio_get_master_gain() {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    return m.master;
}

int audio_voice_count() {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    return static_cast<int>(m.voices.size());
}

void audio_render(float* out, int frames) {
    if (frames <= 0) return;
    // Voices add to the buffer, so it must start out silent.
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    // Mixing inside the erase drops a voice in the same pass in which it ends; what it has already
    // added stays in the buffer.
    std::erase_if(m.voices, [&](Voice& v) {
        Resource& r = m.sounds[v.sound];
        const std::vector<float>& pcm = samples_of(r);
        // A voice may stand past the end of its sound, and reading on would leave the samples.
        if (v.pos >= r.frames) return true;
        for (int i = 0; i < frames; ++i) {
            const float s = static_cast<float>(pcm[static_cast<size_t>(v.pos)] * v.gain);
            out[2 * i] += s;
            out[2 * i + 1] += s;
            if (!move_voice(v, 1, r.frames)) return true;
        }
        return false;
    });
    const float master = static_cast<float>(m.master);
    for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) {
        // Limiting comes after the sum and the master gain: 0.9 and 0.6 at a master of 0.5 give
        // 0.75, where limiting the sum first would give 0.5.
        out[i] = std::clamp(out[i] * master, -1.0f, 1.0f);
    }
}

void audio_advance_ms(double ms) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    if (m.device || !std::isfinite(ms) || ms <= 0) return;
    m.frames_owed += ms * audio_rate / 1000.0;
    const double whole = std::floor(m.frames_owed);
    // The fraction is carried over, so short steps do not lose time: with 735.5 frames a call, the
    // first moves 735 and the second 736.
    m.frames_owed -= whole;
    const long frames = static_cast<long>(std::min(whole, 1e12));
    if (frames == 0) return;
    std::erase_if(m.voices, [&](Voice& v) { return !move_voice(v, frames, m.sounds[v.sound].frames); });
}

void audio_device_attach(bool attached) {
    Mixer& m = mixer();
    std::lock_guard lock(m.mutex);
    m.device = attached;
    // A fraction owed from before the switch must not be added to time counted after it.
    m.frames_owed = 0;
    if (attached) {
        // The lock is held throughout, so a render call from the device thread waits until every
        // sound is ready.
        for (auto& [index, r] : m.sounds) samples_of(r);
    }
}

}  // namespace rt

// The mixer's cost on the device thread: one device buffer (1024 frames, about 23 ms of sound)
// with one voice and with the game's worst burst of voices playing; and the rendering of a
// music track's samples, and of every sound and track, which a program with a sound device does
// at start-up. Each is run several times; the table takes the median.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/assets.h"
#include "runtime/audio.h"
#include "runtime/music_file.h"

namespace {

void BM_MixBuffer(benchmark::State& state) {
    rt::audio_reset();
    rt::audio_register_samples(1, "burst", std::vector<float>(rt::audio_rate * 10, 0.001f));
    for (int i = 0; i < state.range(0); ++i) rt::audio_play_sound(1, 0, true);
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        rt::audio_render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    state.counters["played_ms"] = 1024.0 * 1000 / rt::audio_rate;
    rt::audio_reset();
}
// Five runs each; the table takes the median.
BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(130)->MinTime(0.1)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_RenderMenuMusic(benchmark::State& state) {
    std::vector<std::string> errors;
    std::optional<rt::MusicFile> music;
    for (const rt::AssetFile& f : rt::asset_files_of_kind(".music")) {
        if (f.path == "music/menu.music") music = rt::music_file_parse(f.path, f.text, errors);
    }
    if (!music) {
        state.SkipWithError("music/menu.music is missing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(rt::music_render(*music));
    state.SetItemsProcessed(state.iterations() * rt::music_frames(*music));
    state.counters["played_ms"] = rt::music_frames(*music) * 1000.0 / rt::audio_rate;
}
// What opening a sound device adds to a windowed start-up: every sound's and every track's
// samples made at once, so that the device's thread never has to.
void BM_SamplesMadeAsTheDeviceOpens(benchmark::State& state) {
    int sounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rt::audio_reset();
        if (!rt::audio_load_assets().empty()) {
            state.SkipWithError("the game's sounds did not load");
            break;
        }
        sounds = 0;
        for (int i = 0; i < 1000; ++i) sounds += rt::sound_exists(i) ? 1 : 0;
        state.ResumeTiming();
        rt::audio_device_attach(true);
        state.PauseTiming();
        rt::audio_device_attach(false);
        state.ResumeTiming();
    }
    state.counters["sounds"] = sounds;
    rt::audio_reset();
}
BENCHMARK(BM_SamplesMadeAsTheDeviceOpens)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3)->DisplayAggregatesOnly(true);

BENCHMARK(BM_RenderMenuMusic)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace

// The mixer's cost on the device thread: one device buffer (1024 frames, about 23 ms of sound)
// with the game's worst burst of voices playing, and the start-up rendering of a music track.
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
    rt::audio_reset();
}
BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(130);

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
}
BENCHMARK(BM_RenderMenuMusic)->Unit(benchmark::kMillisecond);

}  // namespace

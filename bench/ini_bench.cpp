// Ini files of many sections: opening one, looking every section's key up and saving it. A
// profile grows a section per level; a hand-made or damaged file can hold far more, and every
// save reads the file again, so each of these must stay linear in the file's size. Three runs
// of each; the table takes the median.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/files.h"
#include "runtime/ini.h"

namespace {

std::string many_sections(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "[level" + std::to_string(i) + "]\r\nbest=\"" + std::to_string(i) + "\"\r\n";
    return text;
}

class IniFolder {
  public:
    IniFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "firepit-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
        rt::save_folder_set(folder_);
    }
    ~IniFolder() {
        rt::save_folder_set("");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

  private:
    std::string folder_;
};

void BM_IniOpenLookUpEverySection(benchmark::State& state) {
    IniFolder folder;
    const int n = static_cast<int>(state.range(0));
    rt::file_write_all("big.ini", many_sections(n));
    for (auto _ : state) {
        rt::ini_open("big.ini");
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += rt::ini_read_real("level" + std::to_string(i), "best", 0);
        benchmark::DoNotOptimize(sum);
        rt::ini_close();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IniOpenLookUpEverySection)
    ->Arg(1000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// One key changed and the file saved, as every profile write does.
void BM_IniSaveOneKey(benchmark::State& state) {
    IniFolder folder;
    const int n = static_cast<int>(state.range(0));
    rt::file_write_all("big.ini", many_sections(n));
    int v = 0;
    for (auto _ : state) {
        rt::ini_open("big.ini");
        rt::ini_write_real("level" + std::to_string(n / 2), "best", ++v);
        rt::ini_close();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IniSaveOneKey)
    ->Arg(1000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

}  // namespace

// The checksum the link layer stamps on every reliable frame, twice a frame (made and received):
// dp_crc32_bytes as it chooses its way, beside the byte tables alone and folding alone, taking
// turns over the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lockstep/checksum.h"
#include "lockstep/checksum_paths.h"
#include "measure.h"

namespace {

using bench::median;
using bench::seconds_of;

// Calls timed together as one sample; the counters divide by this to report one call.
constexpr int kRounds = 1000;

void BM_ChecksumBesideTables(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // The fixed seed gives every run the same bytes, so runs can be compared.
    std::mt19937 rng(32);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    const bool folding = crc32_paths::folding_supported();
    using Way = std::int32_t (*)(const std::uint8_t*, int);
    // Index 0 is the one whose time is reported. Where folding isn't supported, index 2 runs the
    // tables again, and the "folding" counter of 0 marks those figures.
    const Way ways[] = {dp_crc32_bytes, crc32_paths::by_table,
                        folding ? crc32_paths::by_folding : crc32_paths::by_table};
    std::vector<double> times[3];
    int turn = 0;
    for (auto _ : state) {
        double ours = 0;
        for (int k = 0; k < 3; ++k) {
            // With turn 1 the order is 1, 2, 0, so each way goes first equally often over three
            // iterations.
            const int which = (turn + k) % 3;
            const double t = seconds_of([&] {
                std::int32_t sum = 0;
                for (int i = 0; i < kRounds; ++i) {
                    // Makes the compiler assume the bytes may have changed, so it can't compute
                    // one checksum and reuse it for every round.
                    benchmark::DoNotOptimize(bytes.data());
                    sum ^= ways[which](bytes.data(), size);
                }
                benchmark::DoNotOptimize(sum);
            });
            times[which].push_back(t);
            if (which == 0) ours = t;
        }
        turn = (turn + 1) % 3;
        state.SetIterationTime(ours);
    }
    const char* names[] = {"ours_ns", "tables_ns", "folding_ns"};
    // Median seconds of a sample to nanoseconds a call: 0.00005 s over 1000 rounds is 50 ns.
    for (int i = 0; i < 3; ++i) state.counters[names[i]] = median(times[i]) * 1e9 / kRounds;
    state.counters["folding"] = folding ? 1 : 0;
    state.SetBytesProcessed(state.iterations() * kRounds * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ChecksumBesideTables)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(1024)
    ->UseManualTime()
    ->MinTime(0.05)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

}  // namespace

// Byte buffer throughput: every lock-step message is written and read through these calls, so
// bytes per second of small writes and reads is what counts.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/buffer.h"

namespace {

constexpr int kMessages = 1000;

// One message of the mix: a kind byte, a frame number, a player byte and a short text.
void write_mix(int b, const std::string& text, int i) {
    rt::buffer_write(b, rt::buffer_u8, 246);
    rt::buffer_write(b, rt::buffer_u32, i);
    rt::buffer_write(b, rt::buffer_u8, i & 3);
    rt::buffer_write(b, rt::buffer_string, text);
}

void BM_BufferWriteU8(benchmark::State& state) {
    const int b = rt::buffer_create(kMessages, rt::buffer_fixed);
    for (auto _ : state) {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        for (int i = 0; i < kMessages; ++i) rt::buffer_write(b, rt::buffer_u8, i);
    }
    state.SetBytesProcessed(state.iterations() * kMessages);
    rt::buffer_delete(b);
}
BENCHMARK(BM_BufferWriteU8);

void BM_BufferWriteU32Grow(benchmark::State& state) {
    for (auto _ : state) {
        const int b = rt::buffer_create(1, rt::buffer_grow);
        for (int i = 0; i < kMessages; ++i) rt::buffer_write(b, rt::buffer_u32, i);
        rt::buffer_delete(b);
    }
    state.SetBytesProcessed(state.iterations() * kMessages * 4);
}
BENCHMARK(BM_BufferWriteU32Grow);

void BM_BufferWriteString(benchmark::State& state) {
    const std::string text = "player one joined the match";
    const int b = rt::buffer_create(1, rt::buffer_grow);
    for (auto _ : state) {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        for (int i = 0; i < kMessages; ++i) rt::buffer_write(b, rt::buffer_string, text);
    }
    state.SetBytesProcessed(state.iterations() * kMessages * static_cast<int64_t>(text.size() + 1));
    rt::buffer_delete(b);
}
BENCHMARK(BM_BufferWriteString);

void BM_BufferWriteMix(benchmark::State& state) {
    const std::string text = "hello";
    const int b = rt::buffer_create(1, rt::buffer_grow);
    for (auto _ : state) {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        for (int i = 0; i < kMessages; ++i) write_mix(b, text, i);
    }
    state.SetBytesProcessed(state.iterations() * rt::buffer_get_size(b));
    rt::buffer_delete(b);
}
BENCHMARK(BM_BufferWriteMix);

void BM_BufferReadU8(benchmark::State& state) {
    const int b = rt::buffer_create(kMessages, rt::buffer_fixed);
    for (auto _ : state) {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        double sum = 0;
        for (int i = 0; i < kMessages; ++i) sum += rt::buffer_read(b, rt::buffer_u8);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kMessages);
    rt::buffer_delete(b);
}
BENCHMARK(BM_BufferReadU8);

void BM_BufferReadU32(benchmark::State& state) {
    const int b = rt::buffer_create(kMessages * 4, rt::buffer_fixed);
    for (auto _ : state) {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        double sum = 0;
        for (int i = 0; i < kMessages; ++i) sum += rt::buffer_read(b, rt::buffer_u32);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kMessages * 4);
    rt::buffer_delete(b);
}
BENCHMARK(BM_BufferReadU32);

void BM_BufferReadString(benchmark::State& state) {
    const std::string text = "player one joined the match";
    const int b = rt::buffer_create(1, rt::buffer_grow);
    for (int i = 0; i < kMessages; ++i) rt::buffer_write(b, rt::buffer_string, text);
    for (auto _ : state) {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        for (int i = 0; i < kMessages; ++i) benchmark::DoNotOptimize(rt::buffer_read_string(b));
    }
    state.SetBytesProcessed(state.iterations() * rt::buffer_get_size(b));
    rt::buffer_delete(b);
}
BENCHMARK(BM_BufferReadString);

void BM_BufferReadMix(benchmark::State& state) {
    const int b = rt::buffer_create(1, rt::buffer_grow);
    for (int i = 0; i < kMessages; ++i) write_mix(b, "hello", i);
    for (auto _ : state) {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        double sum = 0;
        for (int i = 0; i < kMessages; ++i) {
            sum += rt::buffer_read(b, rt::buffer_u8);
            sum += rt::buffer_read(b, rt::buffer_u32);
            sum += rt::buffer_read(b, rt::buffer_u8);
            sum += static_cast<double>(rt::buffer_read_string(b).size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * rt::buffer_get_size(b));
    rt::buffer_delete(b);
}
BENCHMARK(BM_BufferReadMix);

}  // namespace

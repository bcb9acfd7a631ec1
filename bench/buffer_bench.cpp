// Byte buffer throughput: every lock-step message is written and read through these calls, so
// bytes per second of small writes and reads is what counts. The message mix is also measured
// beside the same bytes copied by hand, the floor for any buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "measure.h"
#include "runtime/buffer.h"

namespace {

using bench::median;
using bench::seconds_of;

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

// The bytes of the mix put and taken by hand, the least any buffer could cost: the fields
// copied into and out of a plain byte array, the text read into a string as ours is.
struct PlainBytes {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kMessages * 64);
    std::size_t at = 0;

    template <class T>
    void put(T v) {
        std::memcpy(bytes.data() + at, &v, sizeof v);
        at += sizeof v;
    }
    void put_text(const std::string& text) {
        std::memcpy(bytes.data() + at, text.c_str(), text.size() + 1);
        at += text.size() + 1;
    }
    template <class T>
    T take() {
        T v;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    std::string take_text() {
        const char* p = reinterpret_cast<const char*>(bytes.data() + at);
        std::string text(p);
        at += text.size() + 1;
        return text;
    }
};

// A thousand messages of the mix written and then read back, by our buffer and by hand, the
// four taking turns in a rotating order so that a busy machine slows them alike. The time
// reported is ours (writing and reading); the counters give the medians of each, a message.
void BM_BufferMixBesidePlain(benchmark::State& state) {
    const std::string text = "hello";
    const int b = rt::buffer_create(1, rt::buffer_grow);
    PlainBytes plain;
    std::vector<double> times[4];  // ours writing, plain writing, ours reading, plain reading
    const auto ours_write = [&] {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        for (int i = 0; i < kMessages; ++i) write_mix(b, text, i);
    };
    const auto plain_write = [&] {
        plain.at = 0;
        for (int i = 0; i < kMessages; ++i) {
            plain.put<std::uint8_t>(246);
            plain.put<std::uint32_t>(static_cast<std::uint32_t>(i));
            plain.put<std::uint8_t>(static_cast<std::uint8_t>(i & 3));
            plain.put_text(text);
        }
        benchmark::ClobberMemory();
    };
    const auto ours_read = [&] {
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        double sum = 0;
        for (int i = 0; i < kMessages; ++i) {
            sum += rt::buffer_read(b, rt::buffer_u8);
            sum += rt::buffer_read(b, rt::buffer_u32);
            sum += rt::buffer_read(b, rt::buffer_u8);
            sum += static_cast<double>(rt::buffer_read_string(b).size());
        }
        benchmark::DoNotOptimize(sum);
    };
    const auto plain_read = [&] {
        plain.at = 0;
        double sum = 0;
        for (int i = 0; i < kMessages; ++i) {
            sum += plain.take<std::uint8_t>();
            sum += plain.take<std::uint32_t>();
            sum += plain.take<std::uint8_t>();
            sum += static_cast<double>(plain.take_text().size());
        }
        benchmark::DoNotOptimize(sum);
    };
    ours_write();  // the buffer grows to the mix's size once, untimed
    plain_write();
    int turn = 0;
    for (auto _ : state) {
        double ours = 0;
        for (int k = 0; k < 4; ++k) {
            const int which = (turn + k) % 4;
            const double t = which == 0   ? seconds_of(ours_write)
                             : which == 1 ? seconds_of(plain_write)
                             : which == 2 ? seconds_of(ours_read)
                                          : seconds_of(plain_read);
            times[which].push_back(t);
            if (which == 0 || which == 2) ours += t;
        }
        turn = (turn + 1) % 4;
        state.SetIterationTime(ours);
    }
    const char* names[] = {"write_ns", "plain_write_ns", "read_ns", "plain_read_ns"};
    for (int i = 0; i < 4; ++i) state.counters[names[i]] = median(times[i]) * 1e9 / kMessages;
    state.counters["message_bytes"] = static_cast<double>(rt::buffer_get_size(b)) / kMessages;
    rt::buffer_delete(b);
}
BENCHMARK(BM_BufferMixBesidePlain)->UseManualTime()->MinTime(0.1)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace

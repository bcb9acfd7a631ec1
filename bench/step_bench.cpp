// The cost of one world step in rooms of moving instances among walls. The movers bounce off
// solid walls through a collision handler, so every step runs the motion, Outside Room and
// collision stages over all of them. Instances are invisible: this measures the world, not
// the rasteriser (the Draw stage still sorts and visits them).
//
// BM_WorldStep/N: time per instance-step (the step's time divided by the movers).
// BM_WorldStepScaling: how the step grows from 1,000 movers to 10,000. The two rooms hold the
// same mix (a stretched wall along each edge, a wall block per about four movers, the same
// density), are built and settled alike, and are measured in alternating rounds, each the
// median of many single steps in this thread's processor time; the figures are the medians
// over the rounds.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "measure.h"
#include "runtime/devices.h"
#include "runtime/object.h"
#include "runtime/room.h"
#include "runtime/sprite.h"
#include "runtime/world.h"

namespace {

enum { obj_wall = 1, obj_mover = 2 };
constexpr int spr_wall = 950, spr_mover = 951;

struct Wall : rt::Instance {};
struct Mover : rt::Instance {
    void bounce(Wall&) { move_bounce_solid(false); }
};

void make_sprite(int index, int size) {
    rt::Sprite s;
    s.name = "bench" + std::to_string(index);
    s.width = s.height = size;
    s.bbox_right = s.bbox_bottom = size - 1;
    s.frames.assign(1, std::vector<rt::Pixel>(static_cast<size_t>(size) * size, 0xFFFFFFFFu));
    rt::sprite_register(index, std::move(s));
}

// A square room with the same density and mix whatever the count: a wall stretched along each
// edge, a wall block every few cells, movers at random spots with random headings.
void build_room(int movers) {
    rt::world_reset();
    rt::objects_clear();
    rt::rooms_clear();
    make_sprite(spr_wall, 16);
    make_sprite(spr_mover, 8);
    rt::object_register<Wall>(
        {.index = obj_wall, .name = "Wall", .solid = true, .visible = false, .sprite = spr_wall});
    rt::object_register<Mover>(
        {.index = obj_mover, .name = "Mover", .visible = false, .sprite = spr_mover})
        .collision(obj_wall, &Mover::bounce);

    const int side = static_cast<int>(std::ceil(std::sqrt(movers))) * 48 + 64;
    rt::Room r;
    r.index = 0;
    r.name = "rm_bench";
    r.width = r.height = side;
    for (int y = 96; y < side - 96; y += 96) {
        for (int x = 96; x < side - 96; x += 96)
            r.instances.push_back({"Wall", static_cast<double>(x), static_cast<double>(y), ""});
    }
    rt::room_add(r);
    std::string error;
    rt::world_start(error);
    const double far = side - 16, stretch = side / 16.0;
    const double edges[4][4] = {
        {0, 0, stretch, 1}, {0, far, stretch, 1}, {0, 0, 1, stretch}, {far, 0, 1, stretch}};
    for (const auto& e : edges) {
        Wall* w = rt::create<Wall>(e[0], e[1]);
        w->image_xscale = e[2];
        w->image_yscale = e[3];
    }

    std::uint32_t seed = 2024;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int placed = 0; placed < movers;) {
        const double x = 24 + next(side - 56), y = 24 + next(side - 56);
        Mover* m = rt::create<Mover>(x, y);
        if (!m->place_free(x, y)) {
            rt::instance_destroy(m->id());
            continue;
        }
        m->motion_set(next(360), 1 + next(3));
        ++placed;
    }
}

void one_step() {
    rt::devices_latch();
    rt::world_step();
}

constexpr int settle_steps = 20;  // the destroyed placements are swept

void BM_WorldStep(benchmark::State& state) {
    const int movers = static_cast<int>(state.range(0));
    build_room(movers);
    for (int i = 0; i < settle_steps; ++i) one_step();
    for (auto _ : state) {
        rt::devices_latch();
        rt::world_step();
    }
    state.counters["per_instance_step"] = benchmark::Counter(
        static_cast<double>(movers),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["instances"] = rt::instance_number(rt::all);
    rt::world_reset();
}

BENCHMARK(BM_WorldStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// This thread's processor time: a step that another process held up is not counted longer.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median time of one step, in seconds, over `steps` steps of a room built and settled anew.
double median_step(int movers, int steps) {
    build_room(movers);
    for (int i = 0; i < settle_steps; ++i) one_step();
    std::vector<double> times;
    for (int i = 0; i < steps; ++i) {
        const double start = cpu_seconds();
        one_step();
        times.push_back(cpu_seconds() - start);
    }
    rt::world_reset();
    return bench::median(times);
}

void BM_WorldStepScaling(benchmark::State& state) {
    constexpr int rounds = 7, steps = 60;
    std::vector<double> small, large, ratios;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            small.push_back(median_step(1000, steps));
            large.push_back(median_step(10000, steps));
            ratios.push_back(large.back() / small.back());
        }
    }
    state.counters["step_1000_us"] = bench::median(small) * 1e6;
    state.counters["step_10000_us"] = bench::median(large) * 1e6;
    state.counters["ratio"] = bench::median(ratios);
    state.counters["rounds"] = rounds;
    state.counters["steps"] = steps;
}

BENCHMARK(BM_WorldStepScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

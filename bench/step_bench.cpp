// The cost of one world step in rooms of moving instances among walls. The movers bounce off
// solid walls through a collision handler, so every step runs the motion, Outside Room and
// collision stages over all of them. Instances are invisible: this measures the world, not
// the rasteriser (the Draw stage still sorts and visits them).
//
// Reported: time per instance-step (the step's time divided by the movers).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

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

// A square room with the same density whatever the count: a border of walls, a wall block
// every few cells, movers at random spots with random headings.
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
    for (int x = 0; x < side; x += 16) {
        r.instances.push_back({"Wall", static_cast<double>(x), 0, ""});
        r.instances.push_back({"Wall", static_cast<double>(x), static_cast<double>(side - 16), ""});
    }
    for (int y = 16; y < side - 16; y += 16) {
        r.instances.push_back({"Wall", 0, static_cast<double>(y), ""});
        r.instances.push_back({"Wall", static_cast<double>(side - 16), static_cast<double>(y), ""});
    }
    for (int y = 96; y < side - 96; y += 96) {
        for (int x = 96; x < side - 96; x += 96)
            r.instances.push_back({"Wall", static_cast<double>(x), static_cast<double>(y), ""});
    }
    rt::room_add(r);
    std::string error;
    rt::world_start(error);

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

void BM_WorldStep(benchmark::State& state) {
    const int movers = static_cast<int>(state.range(0));
    build_room(movers);
    for (int i = 0; i < 20; ++i) {  // settle: the destroyed placements are swept
        rt::devices_latch();
        rt::world_step();
    }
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

}  // namespace

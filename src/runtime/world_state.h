// Inside the world: its state and the operations its files share. Not for the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/instance_access.h"
#include "runtime/spatial.h"

namespace rt::detail {

enum class Request { none, room, restart, end };

struct World {
    // Creation order, which is ascending id order. Destroyed instances stay until the sweep at
    // the end of the stage so that their variables can still be read.
    std::vector<std::unique_ptr<Instance>> order;
    // Objects that instance_change replaced; freed at the sweep, as a running event may still
    // be inside one.
    std::vector<std::unique_ptr<Instance>> replaced;
    // The same instances by object index (not its ancestors), each list in creation order;
    // queries by object read the lists of the object's family instead of the whole order.
    std::vector<std::vector<Instance*>> by_object;
    int next_id = first_instance_id;
    bool sweep_needed = false;

    Grid grid;
    std::vector<Instance*> dirty;  // instances whose place in the grid may be stale
    std::uint64_t changes = 0;     // counts moves, creations and activations

    // Snapshots in use, innermost last; each vector keeps its capacity for the next one.
    std::vector<std::unique_ptr<std::vector<Instance*>>> pool;
    size_t pool_used = 0;

    Request request = Request::none;
    int request_room = -1;
    bool stop_after_step = false;
    bool ended = false;
    long long steps = 0;

    std::function<void()> network_stage;
    std::vector<std::function<void()>> restart_hooks;
};

World& world();

// A snapshot of instances, leased from the pool for the life of a loop.
class Snapshot {
  public:
    Snapshot();
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    std::vector<Instance*>& items;
};

// The active, not destroyed instances of obj (all: every one), oldest first, into out.
void collect(int obj, std::vector<Instance*>& out);
// How many of them there are (first_of, in world_templates.h, gives the oldest).
int count_of(int obj);
// The instance an entry of a snapshot stands for now (instance_change may have replaced it).
inline Instance* resolve(Instance* p) {
    while (p && st(*p).replaced_by) p = st(*p).replaced_by;
    return p;
}
inline bool alive(const Instance& p) {
    const InstanceState& s = st(p);
    return s.active && !s.marked && !s.replaced_by;
}
Instance* find_by_id(int id);  // destroyed or not, active or not; null when gone

// Runs f for every instance of a snapshot of all taken now, in creation order, skipping those
// destroyed or deactivated before their turn.
template <class F>
void each_alive(F&& f) {
    Snapshot snap;
    collect(all, snap.items);
    for (Instance* p : snap.items) {
        p = resolve(p);
        if (alive(*p)) f(*p);
    }
}

// Creates without running Create: the state is the object's, the box indexed.
Instance* spawn(double x, double y, int obj);
void destroy(Instance& inst);
void set_active(Instance& inst, bool active);
// Removes the instances destroyed since the last sweep and frees replaced objects.
void sweep();
// Removes every instance without events; with keep_persistent the persistent ones stay.
void remove_all(bool keep_persistent);

// The collision index.
void touched(Instance& inst);  // the box may have changed
const Box& box_of(Instance& inst);
// The box the instance would have at (x, y).
Box box_at(const Instance& inst, double x, double y, bool& has_mask);
// The one pixel that holds (x, y), bounded far outside any room.
Box point_box(double x, double y);
void flush();  // brings the grid up to date
void grid_reset(int room_width, int room_height);
inline bool boxes_meet(const Box& a, const Box& b) {
    return !a.empty() && !b.empty() && a.left <= b.right && b.left <= a.right &&
           a.top <= b.bottom && b.top <= a.bottom;
}
// The instances whose box meets box, from the index: alive, of obj (or all), not exclude,
// with an id above after_id; oldest first.
void candidates(const Box& box, int obj, const Instance* exclude, int after_id,
                std::vector<Instance*>& out);
// The oldest instance meeting box that passes the filter, or null.
Instance* first_meeting(const Box& box, int obj, const Instance* exclude, bool solid_only);

// Whether the box meets the room, for Outside Room.
bool box_in_room(const Box& b);

// Room changes, program start, restart and end (world_rooms.cpp).
void enter_room(int r, bool game_start);
void end_of_step();
void room_state_reset();

}  // namespace rt::detail

// Inside the world: its state and the operations its files share. Not for the game.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "runtime/instance_access.h"
#include "runtime/object.h"
#include "runtime/spatial.h"

namespace rt::detail {

struct ObjectInfo;

// A slot's live_id while its instance is not awake: below every id and every bound.
constexpr int asleep = std::numeric_limits<int>::min();

enum class Request { none, room, restart, end };

// What the stages and the collision index read of one instance, in one compact array indexed
// by the instance's slot: a walk over thousands of instances reads these few bytes each and
// touches only the instances that have something to do.
//
// The instance's own writes keep the copies here true: every write of a built-in variable the
// stages read goes through its setter, which updates the slot.
struct Slot {
    std::unique_ptr<Instance> inst;  // the owner; instance_change puts its new object here
    int id = 0;
    // Whether it takes part, in one number to compare with World::held_below (takes_part):
    // asleep unless awake(*inst) (active and not destroyed); then its id, or above every id
    // while the freeze spares it.
    int live_id = asleep;
    int object = -1;
    Box box;                             // box_of(*inst) as of the last flush
    std::uint16_t events = every_event;  // the EventFlags of its class
    // One bit each, so that a slot takes 40 bytes: the stages' walks read fewer lines.
    bool marked : 1 = false;       // destroyed: the slot is freed at the sweep
    bool inside_room : 1 = false;  // for Outside Room
    bool alarm_set : 1 = false;    // one of its alarms is at 0 or above
    bool visible : 1 = true;       // inst->visible
    // Speed and gravity are all 0: the motion stage would change nothing.
    bool still : 1 = false;
    bool pulled : 1 = false;  // inst->gravity != 0
    bool braked : 1 = false;  // inst->friction != 0
    // The animation stage would change nothing and run nothing: its image_speed is 0, or the
    // last pass left image_index as it was in a class without Animation End, and neither
    // image_speed, image_index nor sprite_index was written since.
    bool animation_idle : 1 = false;
    bool depth_listed : 1 = false;  // in World::depth_order
    bool depth_moved : 1 = false;   // in World::depth_moved: its place there is stale or missing
    bool counted : 1 = false;       // its events are counted in World::takers
};
static_assert(sizeof(Slot) <= 40);

// Every instance but one deactivated at once, and all activated again: the lock-step flow does
// this between two frames, a hundred times a second in a match. The world keeps it as a whole
// and touches no instance: while the freeze is on, it holds every instance that was in the world
// when it began (an id below `below`) but `spared`, whatever the instance's own flags say, and
// an instance it holds takes part in nothing. Instances created since are not held. Ending it
// leaves every instance as its own flags say. Activating an instance it holds, or deactivating
// all again, while it is on spells the freeze out into the instances' own flags first (see
// world.cpp), as happens in no match.
struct Freeze {
    bool on = false;
    int below = 0;
    int spared = 0;        // an instance id, or 0 for none
    int spared_slot = -1;  // its slot, or -1
    // The previous-position passes counted when it began and when it ended: the passes the
    // instances it held took no part in (see save_previous). Until the pass after it ended,
    // the previous positions of those instances are read by it: told_until is the last pass
    // of that (the largest count while it is on).
    std::uint64_t began = 0;
    std::uint64_t ended = 0;
    std::uint64_t told_until = 0;
    bool holds(int id) const { return id < below && id != spared && id != 0; }
};

// The awake slots of an order, kept while no instance wakes or leaves: most stages of a
// step begin with the same instances as the stage before.
struct LiveList {
    std::vector<int> slots;
    bool stale = true;
};

struct World {
    // Every instance's slot; freed slots are reused, lowest last freed first.
    std::vector<Slot> slots;
    // By slot, each instance's depth (inst->depth), for the draw order alone.
    std::vector<double> depths;
    std::vector<int> free_slots;
    // The slots in creation order, which is ascending id order. Destroyed instances stay until
    // the sweep at the end of the stage so that their variables can still be read.
    std::vector<int> order;
    // Objects that instance_change replaced; freed at the sweep, as a running event may still
    // be inside one.
    std::vector<std::unique_ptr<Instance>> replaced;
    // The same slots by object index (not its ancestors), each list in creation order; queries
    // by object read the lists of the object's family instead of the whole order.
    std::vector<std::vector<int>> by_object;
    // The slots in the order the draw passes visit them: highest depth first, equal depths in
    // creation order. Kept from one pass to the next; the slots created since, or whose depth
    // changed, wait in depth_moved and are put in their places as the next pass begins.
    std::vector<int> depth_order;
    std::vector<int> depth_moved;
    std::vector<int> depth_merged;  // room for the merge, kept for its capacity
    // The awake slots of order and of depth_order.
    LiveList live_by_creation;
    LiveList live_by_depth;
    // What object_with_collisions gave for each object asked about, as of the object tables'
    // version handling_version.
    std::vector<const ObjectInfo*> handling;
    std::uint64_t handling_version = 0;
    // By slot, as the collision stage began: 1 where the instance met one its handlers are for.
    std::vector<std::uint8_t> targets_met;
    // For each EventFlag bit, how many instances in the world (destroyed ones aside, inactive
    // ones included) have it: a stage of an event none has runs nothing.
    std::array<int, 16> takers{};
    int next_id = first_instance_id;
    // How many times the step has set every instance's previous position to its position (see
    // save_previous). Never goes back, so an older count in an instance always means a pass
    // since.
    std::uint64_t previous_pass = 1;
    Freeze freeze;
    // freeze.below while the freeze is on, else 0: the one number the walks compare an id with.
    int held_below = 0;
    // An instance was deactivated on its own since activating all last walked the instances.
    bool some_deactivated = false;
    bool sweep_needed = false;
    // The sprite table's version when the animation stage last ran: a sprite added, replaced or
    // deleted since can change an idle instance's frame count.
    std::uint64_t animation_sprites = 0;

    Grid grid;
    std::vector<Instance*> dirty;  // instances whose place in the grid may be stale
    std::uint64_t changes = 0;     // counts moves, creations and activations

    // Snapshots in use, innermost last; each vector keeps its capacity for the next one.
    std::vector<std::unique_ptr<std::vector<Instance*>>> pool;
    size_t pool_used = 0;
    std::vector<std::unique_ptr<std::vector<int>>> slot_pool;
    size_t slot_pool_used = 0;

    Request request = Request::none;
    int request_room = -1;
    bool stop_after_step = false;
    bool ended = false;
    long long steps = 0;

    std::function<void()> network_stage;
    std::vector<std::function<void()>> restart_hooks;
};

// Inline, always: every query and stage asks for it many times a step, and a call costs more
// than the check that the world is made. The compiler's own choice has gone either way as the
// world grew.
[[gnu::always_inline]] inline World& world() {
    static World w;
    return w;
}

// A snapshot of instances, leased from the pool for the life of a loop.
class Snapshot {
  public:
    Snapshot();
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    std::vector<Instance*>& items;
};
// The same of slots.
class SlotSnapshot {
  public:
    SlotSnapshot();
    ~SlotSnapshot();
    SlotSnapshot(const SlotSnapshot&) = delete;
    SlotSnapshot& operator=(const SlotSnapshot&) = delete;
    std::vector<int>& items;
};

[[gnu::always_inline]] inline Slot& slot_of(const Instance& inst) {
    return world().slots[static_cast<size_t>(st(inst).slot)];
}
// The instance's slot while the instance is the one the slot holds, else null (not yet placed,
// or replaced by instance_change).
[[gnu::always_inline]] inline Slot* own_slot(const Instance& inst) {
    const int k = st(inst).slot;
    if (k < 0) return nullptr;
    Slot& s = world().slots[static_cast<size_t>(k)];
    return s.inst.get() == &inst ? &s : nullptr;
}
// Speed, direction, friction or gravity was written: the slot notes whether the instance
// stands still, and whether gravity and friction act on it.
void motion_written(Instance& inst);
// The depth the draw order goes by: a depth that is not a number counts as 0.
inline double depth_key(double depth) {
    return std::isnan(depth) ? 0.0 : depth;
}
// The instance in slot k is new or its depth may have changed: its place in the depth order
// is looked at again before the next draw pass.
inline void note_depth_moved(World& w, int k) {
    Slot& s = w.slots[static_cast<size_t>(k)];
    if (s.depth_moved) return;
    s.depth_moved = true;
    w.depth_moved.push_back(k);
}
// image_speed, image_index or sprite_index was written: the animation stage must look again.
void animation_written(Instance& inst);
// Copies into the instance's slot what the slot mirrors (a replaced instance's slot is its
// replacement's, and keeps it).
void mirror(Instance& inst);

// The slots of from whose instances are awake, in from's order, into out.
void collect_live(const std::vector<int>& from, std::vector<int>& out);
// The same, kept in list until an instance wakes or leaves.
const std::vector<int>& live_of(const std::vector<int>& from, LiveList& list);
// The active, not destroyed instances of obj (all: every one), oldest first, into out.
void collect(int obj, std::vector<Instance*>& out);
void collect_slots(int obj, std::vector<int>& out);
// How many of them there are (first_of, in world_templates.h, gives the oldest).
int count_of(int obj);
// The instance an entry of a snapshot stands for now (instance_change may have replaced it).
inline Instance* resolve(Instance* p) {
    while (p && st(*p).replaced_by) p = st(*p).replaced_by;
    return p;
}
// Whether the freeze is on and holds the instance with that id. While it is off held_below is
// 0, and the first comparison settles it.
[[gnu::always_inline]] inline bool held(const World& w, int id) {
    return id < w.held_below && w.freeze.holds(id);
}
// Active and not destroyed by its own flags, the freeze aside.
inline bool awake(const Instance& p) {
    const InstanceState& s = st(p);
    return s.active && !s.marked && !s.replaced_by;
}
// Takes part in the world: awake, and not held by the freeze.
[[gnu::always_inline]] inline bool alive(const World& w, const Instance& p) {
    return awake(p) && !held(w, st(p).id);
}
inline bool alive(const Instance& p) {
    return alive(world(), p);
}
// The same of the instance in a slot, in one comparison: an instance not awake, or held, has
// its live_id below held_below; while the freeze is off held_below is 0, below every id.
[[gnu::always_inline]] inline bool takes_part(const World& w, const Slot& s) {
    return s.live_id >= w.held_below;
}
inline bool is_awake(const Slot& s) {
    return s.live_id != asleep;
}
// The live_id of a slot whose instance has that id and is awake or not.
inline int live_id_of(const World& w, int id, bool is_awake) {
    if (!is_awake) return asleep;
    return w.freeze.on && id == w.freeze.spared ? std::numeric_limits<int>::max() : id;
}
// The previous position without a walk over every instance. Each step sets xprevious and
// yprevious of every instance that takes part in it (alive) to its x and y, before the Step
// events; the step only counts that pass. An instance in the world that took part in a pass
// since it last stored its previous position (its count is older) holds x and y there: the
// passes would all have copied the same x and y, unwritten since. So the previous position
// reads as x and y then, and is stored as such just before anything changes x, y, xprevious,
// yprevious or whether the instance takes part (a destroy, a deactivation or activation, an
// instance_change): whatever changes then, the stored values are those of the passes.
//
// The freeze touches no instance, so the passes it kept an instance out of are told by the
// freeze itself: those counted after it began, until it ended. An instance it holds that stored
// its previous position since the freeze began counts as stored when it began (see
// save_previous); one stored before that took part in the pass counted then. Once the freeze
// ended, an instance it held took part in no pass until the next one is counted.
inline bool previous_pending(const Instance& inst) {
    const InstanceState& s = st(inst);
    const World& w = world();
    if (s.previous_pass == w.previous_pass || s.slot < 0 || !awake(inst)) return false;
    const Freeze& f = w.freeze;
    return !(w.previous_pass <= f.told_until && s.previous_pass >= f.began && f.holds(s.id));
}
inline void save_previous(Instance& inst) {
    InstanceState& s = st(inst);
    const World& w = world();
    const std::uint64_t pass = w.previous_pass;
    if (s.previous_pass == pass) return;
    if (previous_pending(inst)) {
        Access::raw(inst.xprevious) = inst.x;
        Access::raw(inst.yprevious) = inst.y;
    }
    s.previous_pass = held(w, s.id) ? w.freeze.began : pass;
}
Instance* find_by_id(int id);  // destroyed or not, active or not; null when gone

// Runs f for every instance of a snapshot of all taken now, in creation order, skipping those
// destroyed or deactivated before their turn. Given an EventFlag, only the instances whose
// class has that event: the others would do nothing; when no instance in the world has it,
// active or not, nothing runs that could make one have it, and the walk is passed over. A slot
// holds the newest object instance_change made of its instance, so the check sees the class of
// that moment.
template <class F>
void each_alive(F&& f, std::uint16_t event = every_event) {
    World& w = world();
    if (event != every_event && w.takers[static_cast<size_t>(std::countr_zero(event))] == 0) return;
    SlotSnapshot snap;
    collect_slots(all, snap.items);
    for (int k : snap.items) {
        const Slot& s = w.slots[static_cast<size_t>(k)];
        if (takes_part(w, s) && (event == every_event || (s.events & event))) f(*s.inst);
    }
}

// Creates without running Create: the state is the object's, the box indexed.
Instance* spawn(double x, double y, int obj);
void destroy(Instance& inst);
void set_active(Instance& inst, bool active);
// The freeze (see Freeze): on, sparing notme (which may be null); off; and, while on, turned
// into the instances' own flags (world.cpp).
void freeze_begin(const Instance* notme);
void freeze_end();
void spell_out_freeze();
// Removes the instances destroyed since the last sweep and frees replaced objects.
void sweep();
// Removes every instance without events; with keep_persistent the persistent ones stay.
void remove_all(bool keep_persistent);

// The collision index.
void touched(Instance& inst);  // the box may have changed
// The box the instance would have at (x, y).
Box box_at(const Instance& inst, double x, double y, bool& has_mask);
// The one pixel that holds (x, y), bounded far outside any room.
Box point_box(double x, double y);
void flush_dirty();  // brings the grid up to date
// As often as not nothing has moved since the last query.
inline void flush() {
    if (!world().dirty.empty()) flush_dirty();
}
void grid_reset(int room_width, int room_height);
inline bool boxes_meet(const Box& a, const Box& b) {
    return !a.empty() && !b.empty() && boxes_overlap(a, b);
}
// The instances whose box meets box, from the index: alive, of obj (or all), not exclude,
// with an id above after_id; oldest first.
void candidates(const Box& box, int obj, const Instance* exclude, int after_id,
                std::vector<Instance*>& out);
// The oldest instance meeting box that passes the filter, or null.
Instance* first_meeting(const Box& box, int obj, const Instance* exclude, bool solid_only);
// Whether there is one: cheaper, as the first found settles it.
bool any_meeting(const Box& box, int obj, const Instance* exclude, bool solid_only);
// The slot a query leaves out: exclude's own, unless instance_change has replaced it (the
// replacement is another instance and is met).
inline int skipped_slot(const Instance* exclude) {
    return exclude && own_slot(*exclude) ? st(*exclude).slot : -1;
}
// Whether some alive instance but exclude whose box meets box passes pass(slot). The index
// holds inactive and frozen instances too: they are passed over.
template <class Pass>
bool any_meeting_slot(const Box& box, const Instance* exclude, Pass&& pass) {
    World& w = world();
    flush();
    return w.grid.any(box, skipped_slot(exclude), [&](int m) {
        return takes_part(w, w.slots[static_cast<size_t>(m)]) && pass(m);
    });
}

// Whether the instance in slot k meets another alive one that passes pass(slot), at the box the
// index holds for it: its box of the moment, as the index is brought up to date first. An
// instance outside the index (without a mask, or with an empty box) meets nothing. Only the
// index and the slots of what it meets are read, not the instance.
template <class Pass>
bool slot_meets_any(int k, Pass&& pass) {
    World& w = world();
    flush();
    return w.grid.any(w.grid.box(k), k, [&](int m) {
        return takes_part(w, w.slots[static_cast<size_t>(m)]) && pass(m);
    });
}

// The instance's collision box of the moment, and whether it has a mask: without one its box
// is the pixel at its position. The index keeps the box of every instance it holds, brought up
// to date here as before any query; any other has its box worked out (only an instance in the
// world with a mask and a box that is not empty is in the index, active or not).
inline Box box_of(const Instance& inst, bool& has_mask) {
    const InstanceState& s = st(inst);
    if (s.slot >= 0 && !s.replaced_by) {
        World& w = world();
        if (s.grid_dirty) flush_dirty();
        const Box& kept = w.grid.box(s.slot);
        if (!kept.empty()) {
            has_mask = true;
            return kept;
        }
    }
    return box_at(inst, inst.x, inst.y, has_mask);
}
inline Box box_of(const Instance& inst) {
    bool has_mask = false;
    return box_of(inst, has_mask);
}

// Whether the box meets the room, for Outside Room.
bool box_in_room(const Box& b);
inline bool box_in_room(const Box& b, int room_width, int room_height) {
    return b.right >= 0 && b.left < room_width && b.bottom >= 0 && b.top < room_height;
}

// Room changes, program start, restart and end (world_rooms.cpp).
void enter_room(int r, bool game_start);
void end_of_step();
void room_state_reset();

}  // namespace rt::detail

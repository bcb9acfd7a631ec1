// The instances: creation, destruction, lookup, loops and activation.
#include "runtime/world.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "runtime/object_table.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world_state.h"

namespace rt {

namespace detail {

Snapshot::Snapshot()
    : items([]() -> std::vector<Instance*>& {
          World& w = world();
          if (w.pool_used == w.pool.size())
              w.pool.push_back(std::make_unique<std::vector<Instance*>>());
          std::vector<Instance*>& v = *w.pool[w.pool_used++];
          v.clear();
          return v;
      }()) {}

Snapshot::~Snapshot() {
    --world().pool_used;
}

SlotSnapshot::SlotSnapshot()
    : items([]() -> std::vector<int>& {
          World& w = world();
          if (w.slot_pool_used == w.slot_pool.size())
              w.slot_pool.push_back(std::make_unique<std::vector<int>>());
          std::vector<int>& v = *w.slot_pool[w.slot_pool_used++];
          v.clear();
          return v;
      }()) {}

SlotSnapshot::~SlotSnapshot() {
    --world().slot_pool_used;
}

// Counts a slot's events into World::takers (by 1) or out of them (by -1), while it is counted.
static void count_takers(World& w, const Slot& slot, int by) {
    if (!slot.counted) return;
    for (unsigned bits = slot.events; bits != 0; bits &= bits - 1)
        w.takers[static_cast<size_t>(std::countr_zero(bits))] += by;
}

void mirror(Instance& inst) {
    const InstanceState& s = st(inst);
    if (s.slot < 0) return;
    Slot& slot = slot_of(inst);
    if (slot.inst.get() != &inst) return;
    slot.id = s.id;
    slot.object = s.object;
    const ObjectInfo* o = object_info(s.object);
    const std::uint16_t events = o ? o->events : std::uint16_t{every_event};
    World& w = world();
    const int live = live_id_of(w, s.id, awake(inst));
    // Every instance in the world counts, active or not: deactivating and activating change
    // no count (see set_active).
    const bool counted = !s.marked;
    if (slot.counted != counted || slot.events != events) {
        count_takers(w, slot, -1);
        slot.events = events;
        slot.counted = counted;
        count_takers(w, slot, 1);
    }
    if (slot.live_id != live) {
        slot.live_id = live;
        w.live_by_creation.stale = true;
        w.live_by_depth.stale = true;
    }
    slot.marked = s.marked;
    double& depth = world().depths[static_cast<size_t>(s.slot)];
    if (!slot.depth_listed || depth_key(inst.depth) != depth_key(depth)) {
        note_depth_moved(world(), s.slot);
    }
    depth = inst.depth;
    slot.visible = inst.visible;
    motion_written(inst);
    animation_written(inst);
    alarms_written(inst);
}

void alarms_written(Instance& inst) {
    const InstanceState& s = st(inst);
    if (s.slot < 0) return;
    Slot& slot = slot_of(inst);
    if (slot.inst.get() != &inst) return;
    const auto& a = Access::alarms(inst.alarm);
    // As the alarm stage sees it: an alarm below 0 is off.
    slot.alarm_set = std::any_of(a.begin(), a.end(), [](double v) { return !(v < 0); });
}

namespace {

const Slot& slot_at(const World& w, int k) {
    return w.slots[static_cast<size_t>(k)];
}

}  // namespace

Instance* find_by_id(int id) {
    const World& w = world();
    auto it = std::lower_bound(w.order.begin(), w.order.end(), id,
                               [&w](int k, int v) { return slot_at(w, k).id < v; });
    if (it == w.order.end() || slot_at(w, *it).id != id) return nullptr;
    return slot_at(w, *it).inst.get();
}

namespace {

std::vector<int>& slots_of_object(int obj) {
    auto& lists = world().by_object;
    if (static_cast<size_t>(obj) >= lists.size()) lists.resize(static_cast<size_t>(obj) + 1);
    return lists[static_cast<size_t>(obj)];
}

// Ids only grow, so a new instance joins the end of its list; instance_change may bring an
// older one in, which takes its place by id.
void index_add(int k) {
    const World& w = world();
    const Slot& s = slot_at(w, k);
    auto& list = slots_of_object(s.object);
    if (list.empty() || slot_at(w, list.back()).id < s.id) {
        list.push_back(k);
        return;
    }
    auto it = std::lower_bound(list.begin(), list.end(), s.id,
                               [&w](int e, int v) { return slot_at(w, e).id < v; });
    list.insert(it, k);
}

void index_remove(int k) {
    auto& list = slots_of_object(slot_at(world(), k).object);
    auto it = std::find(list.begin(), list.end(), k);
    if (it != list.end()) list.erase(it);
}

// While the freeze is on, the slots of every alive instance in creation order: the spared
// one, older than any other, and those created since the freeze began, which end the order.
void collect_unfrozen(const World& w, std::vector<int>& out) {
    const int spared = w.freeze.spared_slot;
    if (spared >= 0 && slot_at(w, spared).id == w.freeze.spared &&
        takes_part(w, slot_at(w, spared))) {
        out.push_back(spared);
    }
    auto it = std::lower_bound(w.order.begin(), w.order.end(), w.held_below,
                               [&w](int k, int v) { return slot_at(w, k).id < v; });
    for (; it != w.order.end(); ++it) {
        if (is_awake(slot_at(w, *it))) out.push_back(*it);
    }
}

// The slots of one object (not its children), in creation order; none for an object that
// never had one.
const std::vector<int>& listed(const World& w, int obj) {
    static const std::vector<int> none;
    return static_cast<size_t>(obj) < w.by_object.size() ? w.by_object[static_cast<size_t>(obj)]
                                                         : none;
}

}  // namespace

// Without a branch per slot: whether an instance is awake follows no pattern.
void collect_live(const std::vector<int>& from, std::vector<int>& out) {
    const std::vector<Slot>& slots = world().slots;
    out.resize(from.size());
    size_t n = 0;
    for (int k : from) {
        out[n] = k;
        n += is_awake(slots[static_cast<size_t>(k)]);
    }
    out.resize(n);
}

const std::vector<int>& live_of(const std::vector<int>& from, LiveList& list) {
    if (list.stale) {
        collect_live(from, list.slots);
        list.stale = false;
    }
    return list.slots;
}

void collect_slots(int obj, std::vector<int>& out) {
    out.clear();
    World& w = world();
    if (obj >= first_instance_id) {
        Instance* p = find_by_id(obj);
        if (p && alive(*p)) out.push_back(st(*p).slot);
        return;
    }
    if (obj != all && obj < 0) return;
    if (obj == all) {
        if (w.held_below > 0) {
            collect_unfrozen(w, out);
            return;
        }
        const std::vector<int>& live = live_of(w.order, w.live_by_creation);
        out.assign(live.begin(), live.end());
        return;
    }
    int lists = 0;
    for (int member : object_family(obj)) {
        const auto& list = listed(w, member);
        if (!list.empty()) ++lists;
        for (int k : list) {
            if (takes_part(w, slot_at(w, k))) out.push_back(k);
        }
    }
    if (lists > 1) {
        std::sort(out.begin(), out.end(),
                  [&w](int a, int b) { return slot_at(w, a).id < slot_at(w, b).id; });
    }
}

void collect(int obj, std::vector<Instance*>& out) {
    SlotSnapshot found;
    collect_slots(obj, found.items);
    out.clear();
    out.reserve(found.items.size());
    const World& w = world();
    for (int k : found.items) out.push_back(slot_at(w, k).inst.get());
}

Instance* first_of(int obj) {
    if (obj >= first_instance_id) {
        Instance* p = find_by_id(obj);
        return p && alive(*p) ? p : nullptr;
    }
    if (obj != all && obj < 0) return nullptr;
    World& w = world();
    if (obj == all) {
        for (int k : w.order) {
            if (takes_part(w, slot_at(w, k))) return slot_at(w, k).inst.get();
        }
        return nullptr;
    }
    const Slot* oldest = nullptr;
    for (int member : object_family(obj)) {
        for (int k : listed(w, member)) {
            const Slot& s = slot_at(w, k);
            if (oldest && oldest->id < s.id) break;
            if (takes_part(w, s)) {
                oldest = &s;
                break;
            }
        }
    }
    return oldest ? oldest->inst.get() : nullptr;
}

int count_of(int obj) {
    World& w = world();
    int n = 0;
    if (obj == all) {
        for (int k : w.order) n += takes_part(w, slot_at(w, k));
        return n;
    }
    for (int member : object_family(obj)) {
        for (int k : listed(w, member)) n += takes_part(w, slot_at(w, k));
    }
    return n;
}

// Takes the object's flags and sprite (creation and instance_change).
static void take_object(Instance& inst, int obj) {
    const ObjectInfo* o = object_info(obj);
    st(inst).object = obj;
    Access::raw(inst.sprite_index) = o->def.sprite;
    Access::raw(inst.mask_index) = o->def.mask;
    inst.solid = o->def.solid;
    inst.visible = o->def.visible;
    inst.persistent = o->def.persistent;
    inst.depth = o->def.depth;
}

Instance* spawn(double x, double y, int obj) {
    const ObjectInfo* o = object_info(obj);
    if (!o) return nullptr;
    World& w = world();
    std::unique_ptr<Instance> made = o->make();
    Instance& inst = *made;
    InstanceState& s = st(inst);
    s.id = w.next_id++;
    s.previous_pass = w.previous_pass;  // stored below, before any pass counts it
    take_object(inst, obj);
    Access::raw(inst.x) = x;
    Access::raw(inst.y) = y;
    inst.xstart = inst.xprevious = x;
    inst.ystart = inst.yprevious = y;
    if (w.free_slots.empty()) {
        s.slot = static_cast<int>(w.slots.size());
        w.slots.emplace_back();
        w.depths.emplace_back();
    } else {
        s.slot = w.free_slots.back();
        w.free_slots.pop_back();
    }
    Slot& slot = w.slots[static_cast<size_t>(s.slot)];
    slot = Slot{};
    slot.inst = std::move(made);
    mirror(inst);
    w.order.push_back(s.slot);
    index_add(s.slot);
    touched(inst);
    slot_of(inst).inside_room = box_in_room(box_of(inst));
    return &inst;
}

void destroy(Instance& inst) {
    InstanceState& s = st(inst);
    if (s.marked || s.id == 0) return;
    save_previous(inst);  // it takes part in no pass from now on
    s.marked = true;      // first, so that a destroy from inside Destroy does nothing
    mirror(inst);
    world().sweep_needed = true;
    touched(inst);
    inst.on_destroy();
}

// Works out again the live_id of slot k (-1: none), where the freeze spares an instance or
// did, as the freeze now has it.
static void spare(World& w, int k) {
    if (k < 0 || static_cast<size_t>(k) >= w.slots.size()) return;
    Slot& slot = w.slots[static_cast<size_t>(k)];
    if (slot.inst) slot.live_id = live_id_of(w, slot.id, awake(*slot.inst));
}

// Only whether the instance takes part changes, and with it only its slot's live_id and the
// kept lists of awake slots: an inactive instance keeps its place in the collision index, where
// every query passes over it (see world_index.cpp), and its events stay counted in
// World::takers. It still counts as a change, so that a stage walking what an instance meets
// looks again. An instance the freeze holds is inactive already; activating one spells the
// freeze out first.
void set_active(Instance& inst, bool active) {
    InstanceState& s = st(inst);
    World& w = world();
    if (held(w, s.id)) {
        if (!active) return;
        spell_out_freeze();
    }
    if (s.active == active) return;
    save_previous(inst);  // as it was until now: in the passes or out of them
    s.active = active;
    if (!active) w.some_deactivated = true;
    if (Slot* slot = own_slot(inst)) {
        slot->live_id = live_id_of(w, s.id, awake(inst));
        w.live_by_creation.stale = true;
        w.live_by_depth.stale = true;
    }
    if (s.id != 0 && !s.replaced_by) ++w.changes;
}

// Each instance the freeze holds is deactivated on its own, as if the freeze had walked them
// all when it began, and the freeze is over: for the rare times an instance is activated, or
// every instance deactivated, while it is on. Its previous position is stored as the freeze
// would have stored it, unless stored since.
void spell_out_freeze() {
    World& w = world();
    Freeze& f = w.freeze;
    if (!f.on) return;
    for (int k : w.order) {
        Slot& slot = w.slots[static_cast<size_t>(k)];
        if (!is_awake(slot) || !f.holds(slot.id)) continue;
        Instance& i = *slot.inst;
        InstanceState& s = st(i);
        if (s.previous_pass < f.began) {
            Access::raw(i.xprevious) = i.x;
            Access::raw(i.yprevious) = i.y;
        }
        s.previous_pass = f.began;
        s.active = false;
        slot.live_id = asleep;
        w.some_deactivated = true;
    }
    const int spared = f.spared_slot;
    f = Freeze{};
    w.held_below = 0;
    spare(w, spared);
    w.live_by_creation.stale = true;
    w.live_by_depth.stale = true;
}

// A freeze that ended in this pass is still told by the previous positions of the instances it
// held (see previous_pending): before another begins, those instances are given the pass it
// ended in, as their own.
static void settle_ended_freeze(World& w) {
    const Freeze& f = w.freeze;
    if (f.on || f.ended != w.previous_pass || f.began == f.ended) return;
    for (int k : w.order) {
        const Slot& slot = w.slots[static_cast<size_t>(k)];
        if (!f.holds(slot.id)) continue;
        InstanceState& s = st(*slot.inst);
        if (s.previous_pass == f.began) s.previous_pass = f.ended;
    }
}

void freeze_begin(const Instance* notme) {
    World& w = world();
    settle_ended_freeze(w);
    Freeze& f = w.freeze;
    f.on = true;
    f.below = w.next_id;
    const bool spares = notme && own_slot(*notme);
    f.spared = spares ? st(*notme).id : 0;
    f.spared_slot = spares ? st(*notme).slot : -1;
    f.began = w.previous_pass;
    f.told_until = std::numeric_limits<std::uint64_t>::max();
    w.held_below = f.below;
    spare(w, f.spared_slot);
    ++w.changes;
}

void freeze_end() {
    World& w = world();
    Freeze& f = w.freeze;
    if (!f.on) return;
    f.on = false;
    f.ended = f.told_until = w.previous_pass;
    w.held_below = 0;
    spare(w, f.spared_slot);
    ++w.changes;
}

void sweep() {
    World& w = world();
    flush();
    if (w.sweep_needed) {
        auto marked = [&w](int k) { return slot_at(w, k).marked; };
        for (auto& list : w.by_object) std::erase_if(list, marked);
        std::erase_if(w.depth_order, marked);
        std::erase_if(w.depth_moved, marked);
        // Freed in creation order, so the newest freed slot is the next one taken.
        size_t kept = 0;
        for (int k : w.order) {
            if (marked(k)) {
                w.slots[static_cast<size_t>(k)] = Slot{};
                w.free_slots.push_back(k);
            } else {
                w.order[kept++] = k;
            }
        }
        w.order.resize(kept);
        w.sweep_needed = false;
    }
    w.replaced.clear();
}

void remove_all(bool keep_persistent) {
    World& w = world();
    for (int k : w.order) {
        Instance& inst = *w.slots[static_cast<size_t>(k)].inst;
        if (!keep_persistent || !inst.persistent) {
            st(inst).marked = true;
            mirror(inst);
        }
    }
    for (int k : w.order) touched(*w.slots[static_cast<size_t>(k)].inst);
    w.sweep_needed = true;
    sweep();
    if (!keep_persistent) {
        // Nothing is left for a freeze to hold.
        w.freeze = Freeze{};
        w.held_below = 0;
        w.some_deactivated = false;
    }
}

}  // namespace detail

using detail::alive;
using detail::st;

int instance_create(double x, double y, int obj) {
    Instance* p = detail::create_instance(x, y, obj);
    return p ? p->id() : noone;
}

Instance* detail::create_instance(double x, double y, int obj) {
    Instance* p = spawn(x, y, obj);
    if (!p) return nullptr;
    p->on_create();
    // A moving creation keeps its own previous position: where its Create left it.
    if (!st(*p).marked) {
        p->xprevious = p->x;
        p->yprevious = p->y;
    }
    return p;
}

void instance_destroy(int id_or_obj) {
    detail::Snapshot snap;
    detail::collect(id_or_obj, snap.items);
    for (Instance* p : snap.items) {
        p = detail::resolve(p);
        if (alive(*p)) detail::destroy(*p);
    }
}

Instance* instance_get(int id) {
    Instance* p = detail::find_by_id(id);
    return p && alive(*p) ? p : nullptr;
}

bool instance_exists(int id_or_obj) {
    return detail::first_of(id_or_obj) != nullptr;
}

int instance_number(int obj) {
    if (obj >= first_instance_id) return instance_exists(obj) ? 1 : 0;
    if (obj != all && obj < 0) return 0;
    return detail::count_of(obj);
}

int instance_find(int obj, int n) {
    if (n < 0) return noone;
    detail::Snapshot snap;
    detail::collect(obj, snap.items);
    return static_cast<size_t>(n) < snap.items.size() ? snap.items[n]->id() : noone;
}

static int nearest_or_furthest(double x, double y, int obj, bool furthest) {
    detail::Snapshot snap;
    detail::collect(obj, snap.items);
    int best = noone;
    double best_d = 0;
    for (Instance* p : snap.items) {
        const double d = point_distance(x, y, p->x, p->y);
        // Strict comparisons: the oldest keeps a tie.
        if (best == noone || (furthest ? d > best_d : d < best_d)) {
            best = p->id();
            best_d = d;
        }
    }
    return best;
}

int instance_nearest(double x, double y, int obj) {
    return nearest_or_furthest(x, y, obj, false);
}
int instance_furthest(double x, double y, int obj) {
    return nearest_or_furthest(x, y, obj, true);
}

int instance_position(double x, double y, int obj) {
    return collision_point(x, y, obj, nullptr);
}

bool position_meeting(double x, double y, int obj) {
    return instance_position(x, y, obj) != noone;
}

int collision_point(double x, double y, int obj, const Instance* exclude) {
    Instance* p = detail::first_meeting(detail::point_box(x, y), obj, exclude, false);
    return p ? p->id() : noone;
}

int collision_rectangle(double x1, double y1, double x2, double y2, int obj,
                        const Instance* exclude) {
    const detail::Box a = detail::point_box(rt::min(x1, x2), rt::min(y1, y2));
    const detail::Box b = detail::point_box(rt::max(x1, x2), rt::max(y1, y2));
    Instance* p = detail::first_meeting({a.left, a.top, b.right, b.bottom}, obj, exclude, false);
    return p ? p->id() : noone;
}

std::vector<Instance*> instances_of(int obj) {
    std::vector<Instance*> out;
    detail::collect(obj, out);
    return out;
}

void with(int obj, FunctionRef<void(Instance&)> fn) {
    detail::Snapshot snap;
    detail::collect(obj, snap.items);
    for (auto it = snap.items.rbegin(); it != snap.items.rend(); ++it) {
        Instance* p = detail::resolve(*it);
        if (alive(*p)) fn(*p);
    }
}

// Runs f for every instance in the order that is not destroyed (active or not).
template <class F>
static void each_not_destroyed(F&& f) {
    detail::World& w = detail::world();
    for (size_t i = 0; i < w.order.size(); ++i) {
        const detail::Slot& s = w.slots[static_cast<size_t>(w.order[i])];
        if (!s.marked) f(*s.inst);
    }
}

// set_active for every instance in the order that is not destroyed but notme, in one walk over
// the slots. A slot's instance is its newest object, never one instance_change replaced, so the
// slot's live_id tells whether it is active.
static void set_all_active(bool active, const Instance* notme) {
    detail::World& w = detail::world();
    bool changed = false;
    for (int k : w.order) {
        detail::Slot& slot = w.slots[static_cast<size_t>(k)];
        if (slot.marked || is_awake(slot) == active) continue;
        Instance& i = *slot.inst;
        if (&i == notme) continue;
        detail::save_previous(i);  // as it was until now: in the passes or out of them
        st(i).active = active;
        slot.live_id = detail::live_id_of(w, slot.id, active);
        changed = true;
    }
    if (changed) {
        w.live_by_creation.stale = true;
        w.live_by_depth.stale = true;
        ++w.changes;
    }
    if (active || changed) w.some_deactivated = !active;
}

// The lock-step flow deactivates every instance but its host between two frames and wakes them
// all for the next: the freeze does it without touching an instance (world_state.h).
void instance_deactivate_all(const Instance* notme) {
    if (detail::world().freeze.on) {
        // Frozen already: the freeze is spelled out, and the rest deactivated one by one.
        detail::spell_out_freeze();
        set_all_active(false, notme);
        return;
    }
    detail::freeze_begin(notme);
}

// Ending the freeze wakes every instance it held; those deactivated on their own are walked
// to, when there may be any.
void instance_activate_all() {
    detail::freeze_end();
    if (detail::world().some_deactivated) set_all_active(true, nullptr);
}

// Activation works on the inactive, which the ordinary lookups do not see.
static void set_active_of(int id_or_obj, bool active) {
    if (id_or_obj >= first_instance_id) {
        Instance* p = detail::find_by_id(id_or_obj);
        if (p && !st(*p).marked) detail::set_active(*p, active);
        return;
    }
    if (id_or_obj != all && id_or_obj < 0) return;
    each_not_destroyed([&](Instance& i) {
        if (object_is_a(st(i).object, id_or_obj)) detail::set_active(i, active);
    });
}

void instance_activate_object(int id_or_obj) {
    set_active_of(id_or_obj, true);
}
void instance_deactivate_object(int id_or_obj) {
    set_active_of(id_or_obj, false);
}

void Instance::instance_change(int obj, bool perf) {
    using namespace detail;
    const ObjectInfo* o = object_info(obj);
    if (!o || rt_.marked || rt_.id == 0) return;
    World& w = world();
    Instance* found = find_by_id(rt_.id);
    if (found != this) return;  // already replaced
    if (perf) {
        on_destroy();
        if (rt_.marked || rt_.replaced_by) return;  // its Destroy destroyed or changed it
    }
    // Stored, and so copied below with the count: this object leaves the passes as the new
    // one joins them.
    save_previous(*this);

    std::unique_ptr<Instance> made = o->make();
    Instance& n = *made;
    // The built-in variables, then the bookkeeping; the new object's flags and sprite win.
    Access::raw(n.x) = x;
    Access::raw(n.y) = y;
    n.xstart = xstart;
    n.ystart = ystart;
    n.xprevious = xprevious;
    n.yprevious = yprevious;
    Access::raw(n.hspeed) = hspeed;
    Access::raw(n.vspeed) = vspeed;
    Access::raw(n.speed) = speed;
    Access::raw(n.direction) = direction;
    n.gravity = gravity;
    n.gravity_direction = gravity_direction;
    n.friction = friction;
    n.image_index = image_index;
    n.image_speed = image_speed;
    Access::raw(n.image_xscale) = image_xscale;
    Access::raw(n.image_yscale) = image_yscale;
    Access::raw(n.image_angle) = image_angle;
    n.image_alpha = image_alpha;
    n.image_blend = image_blend;
    Access::alarms(n.alarm) = Access::alarms(alarm);

    flush();
    w.grid.remove(rt_.slot);
    index_remove(rt_.slot);
    InstanceState& ns = st(n);
    ns = rt_;
    ns.grid_dirty = false;
    ns.replaced_by = nullptr;
    take_object(n, obj);
    rt_.replaced_by = &n;

    Slot& slot = slot_of(n);
    slot.inst.swap(made);  // made now owns this object, kept until the sweep
    w.replaced.push_back(std::move(made));
    mirror(n);
    index_add(ns.slot);
    touched(n);
    n.on_changed_from(*this);
    if (perf) n.on_create();
}

}  // namespace rt

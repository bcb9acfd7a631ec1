// The instances: creation, destruction, lookup, loops and activation.
#include "runtime/world.h"

#include <algorithm>

#include "runtime/object_table.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world_state.h"

namespace rt {

namespace detail {

World& world() {
    static World w;
    return w;
}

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

Instance* find_by_id(int id) {
    auto& order = world().order;
    auto it =
        std::lower_bound(order.begin(), order.end(), id,
                         [](const std::unique_ptr<Instance>& p, int v) { return st(*p).id < v; });
    if (it == order.end() || st(**it).id != id) return nullptr;
    return it->get();
}

namespace {

std::vector<Instance*>& instances_of_object(int obj) {
    auto& lists = world().by_object;
    if (static_cast<size_t>(obj) >= lists.size()) lists.resize(static_cast<size_t>(obj) + 1);
    return lists[static_cast<size_t>(obj)];
}

// Ids only grow, so a new instance joins the end of its list; instance_change may bring an
// older one in, which takes its place by id.
void index_add(Instance& inst) {
    auto& list = instances_of_object(st(inst).object);
    const int id = st(inst).id;
    if (list.empty() || st(*list.back()).id < id) {
        list.push_back(&inst);
        return;
    }
    auto it = std::lower_bound(list.begin(), list.end(), id,
                               [](const Instance* p, int v) { return st(*p).id < v; });
    list.insert(it, &inst);
}

void index_remove(Instance& inst) {
    auto& list = instances_of_object(st(inst).object);
    auto it = std::find(list.begin(), list.end(), &inst);
    if (it != list.end()) list.erase(it);
}

// The instances of one object (not its children), in creation order; none for an object that
// never had one.
const std::vector<Instance*>& listed(const World& w, int obj) {
    static const std::vector<Instance*> none;
    return static_cast<size_t>(obj) < w.by_object.size() ? w.by_object[static_cast<size_t>(obj)]
                                                         : none;
}

}  // namespace

void collect(int obj, std::vector<Instance*>& out) {
    out.clear();
    if (obj >= first_instance_id) {
        Instance* p = find_by_id(obj);
        if (p && alive(*p)) out.push_back(p);
        return;
    }
    if (obj != all && obj < 0) return;
    World& w = world();
    if (obj == all) {
        out.reserve(w.order.size());
        for (const auto& p : w.order) {
            if (alive(*p)) out.push_back(p.get());
        }
        return;
    }
    int lists = 0;
    for (int member : object_family(obj)) {
        const auto& list = listed(w, member);
        if (!list.empty()) ++lists;
        for (Instance* p : list) {
            if (alive(*p)) out.push_back(p);
        }
    }
    if (lists > 1) {
        std::sort(out.begin(), out.end(),
                  [](const Instance* a, const Instance* b) { return st(*a).id < st(*b).id; });
    }
}

Instance* first_of(int obj) {
    if (obj >= first_instance_id) {
        Instance* p = find_by_id(obj);
        return p && alive(*p) ? p : nullptr;
    }
    if (obj != all && obj < 0) return nullptr;
    World& w = world();
    if (obj == all) {
        for (const auto& p : w.order) {
            if (alive(*p)) return p.get();
        }
        return nullptr;
    }
    Instance* oldest = nullptr;
    for (int member : object_family(obj)) {
        for (Instance* p : listed(w, member)) {
            if (oldest && st(*oldest).id < st(*p).id) break;
            if (alive(*p)) {
                oldest = p;
                break;
            }
        }
    }
    return oldest;
}

int count_of(int obj) {
    World& w = world();
    int n = 0;
    if (obj == all) {
        for (const auto& p : w.order) n += alive(*p);
        return n;
    }
    for (int member : object_family(obj)) {
        for (Instance* p : listed(w, member)) n += alive(*p);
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
    take_object(inst, obj);
    Access::raw(inst.x) = x;
    Access::raw(inst.y) = y;
    inst.xstart = inst.xprevious = x;
    inst.ystart = inst.yprevious = y;
    w.order.push_back(std::move(made));
    index_add(inst);
    touched(inst);
    s.inside_room = box_in_room(box_of(inst));
    return &inst;
}

void destroy(Instance& inst) {
    InstanceState& s = st(inst);
    if (s.marked || s.id == 0) return;
    s.marked = true;  // first, so that a destroy from inside Destroy does nothing
    world().sweep_needed = true;
    touched(inst);
    inst.on_destroy();
}

void set_active(Instance& inst, bool active) {
    InstanceState& s = st(inst);
    if (s.active == active) return;
    s.active = active;
    touched(inst);
}

void sweep() {
    World& w = world();
    flush();
    if (w.sweep_needed) {
        for (auto& list : w.by_object) {
            std::erase_if(list, [](const Instance* p) { return st(*p).marked; });
        }
        std::erase_if(w.order, [](const std::unique_ptr<Instance>& p) { return st(*p).marked; });
        w.sweep_needed = false;
    }
    w.replaced.clear();
}

void remove_all(bool keep_persistent) {
    World& w = world();
    for (auto& p : w.order) {
        if (!keep_persistent || !p->persistent) st(*p).marked = true;
    }
    for (auto& p : w.order) touched(*p);
    w.sweep_needed = true;
    sweep();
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

void instance_deactivate_all(const Instance* notme) {
    for (const auto& p : detail::world().order) {
        if (p.get() != notme && !st(*p).marked) detail::set_active(*p, false);
    }
}

void instance_activate_all() {
    for (const auto& p : detail::world().order) {
        if (!st(*p).marked) detail::set_active(*p, true);
    }
}

// Activation works on the inactive, which the ordinary lookups do not see.
static void set_active_of(int id_or_obj, bool active) {
    if (id_or_obj >= first_instance_id) {
        Instance* p = detail::find_by_id(id_or_obj);
        if (p && !st(*p).marked) detail::set_active(*p, active);
        return;
    }
    if (id_or_obj != all && id_or_obj < 0) return;
    for (const auto& p : detail::world().order) {
        if (!st(*p).marked && object_is_a(st(*p).object, id_or_obj)) detail::set_active(*p, active);
    }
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
    w.grid.remove(*this, rt_);
    index_remove(*this);
    InstanceState& ns = st(n);
    ns = rt_;
    ns.in_grid = false;
    ns.grid_dirty = false;
    ns.box_dirty = true;
    ns.replaced_by = nullptr;
    take_object(n, obj);
    index_add(n);
    rt_.replaced_by = &n;

    auto it =
        std::lower_bound(w.order.begin(), w.order.end(), rt_.id,
                         [](const std::unique_ptr<Instance>& p, int v) { return st(*p).id < v; });
    it->swap(made);  // made now owns this object, kept until the sweep
    w.replaced.push_back(std::move(made));
    touched(n);
    n.on_changed_from(*this);
    if (perf) n.on_create();
}

}  // namespace rt

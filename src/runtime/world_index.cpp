// Collision boxes and the index that finds the instances under a box.
//
// Every write that can move a box (position, sprite, mask, scale, angle) marks the instance;
// the grid catches up on the marked instances before the next query, so a query always sees
// the boxes as they are at that moment. Deactivating an instance leaves it in the index, where
// every query passes over it: the lock-step freeze deactivates and re-activates every instance
// between two frames, and its instances do not move meanwhile.
#include <algorithm>
#include <cmath>

#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/sprite.h"
#include "runtime/world_state.h"

namespace rt::detail {

namespace {

// Whole pixels for a coordinate, bounded so that far-flung instances cannot overflow an int.
int pixel(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return static_cast<int>(v);
}

// pixel(rt::round(v)) without a library call, as every move works out a box. A number added
// to a large enough power-of-two multiple keeps no fraction: the sum is rounded to a whole
// number the way rt::round rounds (the default mode, halves to even), and taking the multiple
// away again is exact.
int rounded_pixel(double v) {
    // 1.5 * 2^52: any sum with a number within a billion of 0 lies between 2^52 and 2^53,
    // where doubles are the whole numbers; it is even, so a half goes to the even neighbour.
    constexpr double whole = 6755399441055744.0;
    if (std::fabs(v) < 1e9) return static_cast<int>((v + whole) - whole);
    return pixel(rt::round(v));  // far off, or not a number
}

const Sprite* mask_of(const Instance& inst) {
    const int m = inst.mask_index >= 0 ? static_cast<int>(inst.mask_index)
                                       : static_cast<int>(inst.sprite_index);
    const Sprite* s = sprite_get(m);
    if (!s || s->bbox_right < s->bbox_left || s->bbox_bottom < s->bbox_top) return nullptr;
    return s;
}

}  // namespace

Box point_box(double x, double y) {
    const int px = pixel(rt::floor(x)), py = pixel(rt::floor(y));
    return {px, py, px, py};
}

Box box_at(const Instance& inst, double x, double y, bool& has_mask) {
    const Sprite* s = mask_of(inst);
    has_mask = s != nullptr;
    if (!s) return point_box(x, y);
    const double sx = inst.image_xscale, sy = inst.image_yscale, angle = inst.image_angle;
    // The mask's edges around the origin, scaled.
    const double l = (s->bbox_left - s->xorigin) * sx, r = (s->bbox_right + 1 - s->xorigin) * sx;
    const double t = (s->bbox_top - s->yorigin) * sy, b = (s->bbox_bottom + 1 - s->yorigin) * sy;
    double x0 = std::min(l, r), x1 = std::max(l, r), y0 = std::min(t, b), y1 = std::max(t, b);
    if (angle != 0) {
        // The axis-aligned box of the turned mask (counter-clockwise, y down).
        const double c = dcos(angle), sn = dsin(angle);
        const double cx[4] = {l, r, l, r}, cy[4] = {t, t, b, b};
        for (int i = 0; i < 4; ++i) {
            const double rx = cx[i] * c + cy[i] * sn, ry = -cx[i] * sn + cy[i] * c;
            if (i == 0) {
                x0 = x1 = rx;
                y0 = y1 = ry;
            } else {
                x0 = std::min(x0, rx);
                x1 = std::max(x1, rx);
                y0 = std::min(y0, ry);
                y1 = std::max(y1, ry);
            }
        }
    }
    return {rounded_pixel(x + x0), rounded_pixel(y + y0), rounded_pixel(x + x1) - 1,
            rounded_pixel(y + y1) - 1};
}

void touched(Instance& inst) {
    InstanceState& s = st(inst);
    if (s.id == 0 || s.replaced_by) return;  // not in the world
    World& w = world();
    ++w.changes;
    if (!s.grid_dirty) {
        s.grid_dirty = true;
        w.dirty.push_back(&inst);
    }
}

void flush_dirty() {
    World& w = world();
    for (Instance* p : w.dirty) {
        InstanceState& s = st(*p);
        s.grid_dirty = false;
        bool has_mask = false;
        const Box b = box_at(*p, p->x, p->y, has_mask);
        Slot& slot = w.slots[static_cast<size_t>(s.slot)];
        slot.box = b;
        // Inactive and frozen instances stay in: queries pass over them (takes_part).
        const bool belongs = !s.marked && !s.replaced_by && has_mask && !b.empty();
        if (!belongs) {
            w.grid.remove(s.slot);
        } else {
            w.grid.update(s.slot, b, slot.object);
        }
    }
    w.dirty.clear();
}

void grid_reset(int room_width, int room_height) {
    World& w = world();
    w.grid.reset(room_width, room_height);
    w.dirty.clear();
    for (int k : w.order) {
        Slot& slot = w.slots[static_cast<size_t>(k)];
        st(*slot.inst).grid_dirty = false;
        touched(*slot.inst);
    }
    flush();
}

// Calls f(slot) for each alive instance but exclude whose box meets box, in no particular
// order. The boxes are the grid's own copies, never the instances'. Once flushed the index holds
// every instance in the world with a mask and a box that is not empty: destroying and replacing
// mark the instance for the flush, which takes it out; an inactive one stays, passed over here.
template <class F>
static void each_meeting(World& w, const Box& box, const Instance* exclude, F&& f) {
    flush();
    w.grid.query(box, skipped_slot(exclude), [&](int k) {
        if (takes_part(w, w.slots[static_cast<size_t>(k)])) f(k);
    });
}

void candidates(const Box& box, int obj, const Instance* exclude, int after_id,
                std::vector<Instance*>& out) {
    out.clear();
    World& w = world();
    static std::vector<int> found;
    found.clear();
    each_meeting(w, box, exclude, [&](int k) {
        const Slot& s = w.slots[static_cast<size_t>(k)];
        if (s.id > after_id && object_is_a(s.object, obj)) found.push_back(k);
    });
    if (found.size() > 1) {
        std::sort(found.begin(), found.end(), [&w](int a, int b) {
            return w.slots[static_cast<size_t>(a)].id < w.slots[static_cast<size_t>(b)].id;
        });
    }
    for (int k : found) out.push_back(w.slots[static_cast<size_t>(k)].inst.get());
}

// Whether a slot met by a query passes its filter: of obj (an object, all, or an instance id),
// and solid when asked.
static bool passes(const Slot& s, int obj, bool solid_only) {
    if (obj >= first_instance_id ? s.id != obj : !object_is_a(s.object, obj)) return false;
    return !solid_only || s.inst->solid;
}

Instance* first_meeting(const Box& box, int obj, const Instance* exclude, bool solid_only) {
    if (obj < 0 && obj != all) return nullptr;
    World& w = world();
    int best = -1, best_id = 0;
    each_meeting(w, box, exclude, [&](int k) {
        const Slot& s = w.slots[static_cast<size_t>(k)];
        if (best >= 0 && best_id < s.id) return;
        if (!passes(s, obj, solid_only)) return;
        best = k;
        best_id = s.id;
    });
    return best >= 0 ? w.slots[static_cast<size_t>(best)].inst.get() : nullptr;
}

bool any_meeting(const Box& box, int obj, const Instance* exclude, bool solid_only) {
    if (obj < 0 && obj != all) return false;
    const std::vector<Slot>& slots = world().slots;
    return any_meeting_slot(box, exclude, [&](int k) {
        return passes(slots[static_cast<size_t>(k)], obj, solid_only);
    });
}

bool box_in_room(const Box& b) {
    return box_in_room(b, room_width(), room_height());
}

}  // namespace rt::detail

// One step of the world, stage by stage (the order is at the top of world.h).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "runtime/background.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/object_table.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/sprite.h"
#include "runtime/world.h"
#include "runtime/world_state.h"

namespace rt {

using namespace detail;

namespace {

// Runs f for every instance of the stage's snapshot that is still alive at its turn (given an
// EventFlag, of a class that has the event), then removes the instances destroyed during the
// stage.
template <class F>
void stage(F&& f, std::uint16_t event = every_event) {
    each_alive(f, event);
    sweep();
}

// Only the instances with an alarm set: the slot knows which.
void alarms() {
    World& w = world();
    {
        SlotSnapshot snap;
        collect_slots(all, snap.items);
        for (int k : snap.items) {
            if (!w.slots[static_cast<size_t>(k)].alarm_set) continue;
            Instance& i = *w.slots[static_cast<size_t>(k)].inst;
            if (!alive(i)) continue;
            auto& a = Access::alarms(i.alarm);
            for (int n = 0; n < alarm_count && alive(i); ++n) {
                if (a[n] < 0) continue;
                a[n] -= 1;
                if (a[n] == 0) i.on_alarm(n);
            }
            alarms_written(*w.slots[static_cast<size_t>(k)].inst);
        }
    }
    sweep();
}

void key_presses() {
    if (!keyboard_some_pressed()) return;
    {
        SlotSnapshot snap;
        collect_slots(all, snap.items);
        World& w = world();
        for (int k = 1; k < 256; ++k) {
            if (!keyboard_check_pressed(k)) continue;
            for (int slot : snap.items) {
                const Slot& s = w.slots[static_cast<size_t>(slot)];
                if (takes_part(w, s)) s.inst->on_key_press(k);
            }
        }
    }
    sweep();
}

// An instance whose speeds and gravity are all 0 would not change: it is passed over. Whether
// friction and gravity act is read from the slot, so a plain mover reads only its position
// and speeds.
void motion() {
    World& w = world();
    for (int k : w.order) {
        Slot& s = w.slots[static_cast<size_t>(k)];
        if (s.still || !takes_part(w, s)) continue;
        Instance& i = *s.inst;
        if (s.braked && i.speed != 0) {
            const double sp = i.speed;
            i.speed = sp > 0 ? rt::max(0.0, sp - i.friction) : rt::min(0.0, sp + i.friction);
        }
        if (s.pulled) i.motion_add(i.gravity_direction, i.gravity);
        const double h = i.hspeed, v = i.vspeed;
        if (h == 0 && v == 0) continue;
        // Both coordinates at once, with what a write of either does: the previous position is
        // kept and the box is marked for the index.
        save_previous(i);
        if (h != 0) Access::raw(i.x) = i.x + h;
        if (v != 0) Access::raw(i.y) = i.y + v;
        touched(i);
        // The index follows each move while the instance is at hand, rather than in a second
        // walk over every moved instance before the next query.
        flush();
    }
}

// Reads the boxes from the slots: flushed, they are the instances' boxes of the moment.
void outside_room() {
    World& w = world();
    // Only entering a room sets its size.
    const int width = room_width(), height = room_height();
    {
        SlotSnapshot snap;
        collect_slots(all, snap.items);
        flush();
        for (int k : snap.items) {
            if (!w.dirty.empty()) flush();  // an event moved something
            Slot& s = w.slots[static_cast<size_t>(k)];
            if (!takes_part(w, s)) continue;
            const bool was = s.inside_room;
            s.inside_room = box_in_room(s.box, width, height);
            if (was && !s.inside_room && (s.events & has_outside_room)) s.inst->on_outside_room();
        }
    }
    sweep();
}

// One pair of a collision: with a solid other, self is put back before the event and moved
// again by its new speed after it, unless that lands it in a solid instance.
void collide(Instance& self, Instance& other, const CollisionFn& fn) {
    const bool solid = other.solid;
    if (solid) {
        self.x = self.xprevious;
        self.y = self.yprevious;
    }
    fn(self, other);
    if (solid && alive(self)) {
        self.x = self.x + self.hspeed;
        self.y = self.y + self.vspeed;
        if (!self.place_free(self.x, self.y)) {
            self.x = self.xprevious;
            self.y = self.yprevious;
        }
    }
}

// The stage asks every instance's object for its handlers: the answers are kept until the
// object tables change, which only an event can do.
const ObjectInfo not_asked;  // stands in World::handling for an object not asked about yet

void check_handling(World& w) {
    const std::uint64_t version = object_tables_version();
    if (version == w.handling_version) return;
    w.handling.clear();
    w.handling_version = version;
}

[[gnu::noinline]] const ObjectInfo* ask_handling(World& w, int obj) {
    const auto k = static_cast<size_t>(obj);
    if (obj < 0) return object_with_collisions(obj);
    if (k >= w.handling.size()) w.handling.resize(k + 1, &not_asked);
    w.handling[k] = object_with_collisions(obj);
    return w.handling[k];
}

// Asked for every instance met: the answer kept is read inline.
inline const ObjectInfo* handling_of(World& w, int obj) {
    const auto k = static_cast<size_t>(obj);
    if (k < w.handling.size() && w.handling[k] != &not_asked) return w.handling[k];
    return ask_handling(w, obj);
}

// Which instances meet one their handlers are for, all found in one walk over the index's
// cells, into w.targets_met by slot; from then on the grid notes the slots whose answer may
// change. The index's own copies of the objects are read, not the slots. The walk meets the
// inactive instances the index keeps as well: an instance found to meet a target may meet only
// inactive ones, which run_collisions passes over, but none that meets an active one is missed,
// even one activated later in the stage.
void find_targets_met(World& w) {
    w.targets_met.assign(w.slots.size(), 0);
    w.grid.each_meeting_pair(
        [&w](int a) { return handling_of(w, w.grid.object(a)) != nullptr; },
        [&w](int a, int b) {
            if (handles_collisions_with(*handling_of(w, w.grid.object(a)), w.grid.object(b)))
                w.targets_met[static_cast<size_t>(a)] = 1;
        });
    w.grid.watch_changes();
}

// Whether the instance in slot k meets one its handlers are for: a look in the index alone,
// which ends at the first one found, without reading the instance. Without a mask an
// instance meets nothing.
bool looks_at_a_target(World& w, int k) {
    const Slot& s = w.slots[static_cast<size_t>(k)];
    if (!takes_part(w, s)) return false;
    const ObjectInfo* handling = handling_of(w, s.object);
    if (!handling) return false;
    return slot_meets_any(k, [&](int m) {
        return handles_collisions_with(*handling, w.slots[static_cast<size_t>(m)].object);
    });
}

// The same, from what find_targets_met found: the answer found holds for an instance while
// neither its box nor a box in its cells changed, it neither entered nor left the index and
// the handler tables are as they were; then neither the slot, the instance nor its box is
// read. (One out of the index as the walk began, without a mask, was found to meet nothing.)
bool found_a_target(World& w, int k, std::uint64_t handling_version) {
    flush();
    if (w.handling_version == handling_version && !w.grid.changed_near(k))
        return w.targets_met[static_cast<size_t>(k)];
    return looks_at_a_target(w, k);
}

// The events of the instance in slot k with the instances it meets: for each handler by
// ascending target, the instances of the target in creation order, each tested just before
// its event with the positions of that moment. When an event moves, creates or activates
// anything, the instances still to visit are found again from the index, so the index never
// hides an instance that came to overlap. What the instance meets is collected once for all
// its handlers and again only after something changed.
[[gnu::noinline]] void run_collisions(World& w, int k, std::vector<Instance*>& met) {
    const Slot& s = w.slots[static_cast<size_t>(k)];
    if (!takes_part(w, s) || !handling_of(w, s.object)) return;
    Instance* self = s.inst.get();
    candidates(box_of(*self), all, self, 0, met);
    auto looked = w.changes;
    if (met.empty()) return;
    for (size_t h = 0; alive(w, *self); ++h) {
        const auto& table = object_collisions(st(*self).object);
        if (h >= table.size()) break;
        const int target = table[h].target;
        // A copy: the event may change the object's table, and with it this entry.
        const CollisionFn fn = table[h].fn;
        int last = 0;
        bool again = true;
        while (again && alive(w, *self)) {
            again = false;
            // Without a sprite or mask an instance meets nothing, as place_meeting says.
            bool has_mask = false;
            const Box own = box_of(*self, has_mask);
            if (!has_mask) break;
            if (w.changes != looked) {
                candidates(own, all, self, 0, met);
                looked = w.changes;
            }
            // Nothing has changed since the look, so each entry is as the index has it, its
            // box there, and self's box is own.
            for (Instance* o : met) {
                if (!alive(w, *self)) break;
                if (st(*o).id <= last || !object_is_a(st(*o).object, target)) continue;
                if (!alive(w, *o) || !boxes_meet(own, w.grid.box(st(*o).slot))) continue;
                last = st(*o).id;
                collide(*self, *o, fn);
                check_handling(w);
                if (w.changes != looked) {
                    again = true;
                    break;
                }
            }
        }
    }
}

// Each instance of the snapshot in creation order, with its events. Most meet nothing their
// handlers are for, which is settled without collecting and sorting what they meet: by a look
// in the index at each turn, or by one walk over the cells that hold two instances or more,
// in the order they lie in memory, as the stage begins. In a large room the walk spares a
// read of a cell at a random place for every instance.
void collisions() {
    World& w = world();
    {
        SlotSnapshot snap;
        collect_slots(all, snap.items);
        Snapshot met;  // what self meets, oldest first
        check_handling(w);
        flush();
        // A look reads two places of a cell or more for an instance, the walk every place of
        // the crowded cells: the walk is taken where it reads less.
        if (w.grid.crowded_places() < 2 * snap.items.size()) {
            const std::uint64_t handling_version = w.handling_version;
            find_targets_met(w);
            for (int k : snap.items) {
                if (found_a_target(w, k, handling_version)) run_collisions(w, k, met.items);
            }
            w.grid.ignore_changes();
        } else {
            for (int k : snap.items) {
                // looks_at_a_target, written out: a call for every instance costs more than
                // the look itself when nothing is near.
                const Slot& s = w.slots[static_cast<size_t>(k)];
                if (!takes_part(w, s)) continue;
                const ObjectInfo* handling = handling_of(w, s.object);
                if (!handling) continue;
                const bool meets = slot_meets_any(k, [&](int m) {
                    return handles_collisions_with(*handling,
                                                   w.slots[static_cast<size_t>(m)].object);
                });
                if (meets) run_collisions(w, k, met.items);
            }
        }
    }
    sweep();
}

// Bit for bit: a fraction that comes back as it was leaves the instance as it was.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// An idle instance (its slot says why) is passed over. An instance whose pass leaves
// image_index as it was, in a class without Animation End, becomes idle: the next pass would
// compute the same from the same values, until one of them is written or the sprites change.
void animation() {
    World& w = world();
    const std::uint64_t sprites = sprite_table_version();
    const bool trust_idle = sprites == w.animation_sprites;
    w.animation_sprites = sprites;
    {
        SlotSnapshot snap;
        collect_slots(all, snap.items);
        for (int k : snap.items) {
            Slot& s = w.slots[static_cast<size_t>(k)];
            if ((trust_idle && s.animation_idle) || !takes_part(w, s)) continue;
            Instance& i = *s.inst;
            if (i.image_speed == 0) continue;
            // Without an Animation End handler nothing of the game's runs here.
            const bool plain = !(s.events & has_animation_end);
            const double before = i.image_index;
            const int n = i.image_number();
            i.image_index += i.image_speed;
            if (n <= 0) continue;
            if (ge(i.image_index, n)) {
                i.image_index = rt::max(0.0, i.image_index - n);
                i.on_animation_end();
            } else if (i.image_index < 0) {
                i.image_index += n;
                i.on_animation_end();
            }
            if (plain && same_bits(i.image_index, before)) {
                s.animation_idle = true;
            }
        }
    }
    sweep();
}

// The draw passes go by depth, highest first, equal depths in creation order. The order is
// kept between passes: only the instances created since, or whose depth changed, are sorted,
// and merged into the rest.
void repair_depth_order() {
    World& w = world();
    if (w.depth_moved.empty()) return;
    std::vector<Slot>& slots = w.slots;
    const std::vector<double>& depths = w.depths;
    auto before = [&slots, &depths](int a, int b) {
        const double dp = depth_key(depths[static_cast<size_t>(a)]);
        const double dq = depth_key(depths[static_cast<size_t>(b)]);
        return dp > dq ||
               (dp == dq && slots[static_cast<size_t>(a)].id < slots[static_cast<size_t>(b)].id);
    };
    const bool relisted = std::any_of(w.depth_moved.begin(), w.depth_moved.end(), [&slots](int k) {
        return slots[static_cast<size_t>(k)].depth_listed;
    });
    if (relisted) {
        std::erase_if(w.depth_order,
                      [&slots](int k) { return slots[static_cast<size_t>(k)].depth_moved; });
    }
    std::sort(w.depth_moved.begin(), w.depth_moved.end(), before);
    w.depth_merged.resize(w.depth_order.size() + w.depth_moved.size());
    std::merge(w.depth_order.begin(), w.depth_order.end(), w.depth_moved.begin(),
               w.depth_moved.end(), w.depth_merged.begin(), before);
    std::swap(w.depth_order, w.depth_merged);
    for (int k : w.depth_moved) {
        Slot& s = slots[static_cast<size_t>(k)];
        s.depth_moved = false;
        s.depth_listed = true;
    }
    w.depth_moved.clear();
    w.live_by_depth.stale = true;
}

void draw_layers(bool foreground) {
    for (int k = 0; k < background_count; ++k) {
        if (background_visible[k] && background_foreground[k] == foreground &&
            background_index[k] >= 0) {
            draw_background_layer(background_index[k], background_x[k], background_y[k],
                                  background_htiled[k], background_vtiled[k]);
        }
    }
}

// Given an EventFlag, only the instances whose class has that event.
template <class F>
void draw_pass(F&& f, std::uint16_t event = every_event) {
    {
        World& w = world();
        repair_depth_order();
        SlotSnapshot snap;
        const std::vector<int>& live = live_of(w.depth_order, w.live_by_depth);
        snap.items.assign(live.begin(), live.end());
        for (int k : snap.items) {
            const Slot& s = w.slots[static_cast<size_t>(k)];
            if (!takes_part(w, s) || (event != every_event && !(s.events & event))) continue;
            if (s.visible) f(*s.inst);
        }
    }
    sweep();
}

void draw() {
    if (!draw_is_enabled()) return;
    draw_begin_room(view_xview[0], view_yview[0]);
    draw_clear(c_black);
    draw_layers(false);
    draw_pass([](Instance& i) { i.on_draw(); });
    draw_layers(true);
    draw_begin_gui();
    draw_pass([](Instance& i) { i.on_draw_gui(); }, has_draw_gui);
    draw_end_frame();
    for (int k = 0; k < background_count; ++k) {
        background_x[k] += background_hspeed[k];
        background_y[k] += background_vspeed[k];
    }
}

}  // namespace

void dispatch_networking(const NetworkEvent& e) {
    each_alive([&e](Instance& i) { i.on_networking(e); }, has_networking);
}

void world_step() {
    World& w = world();
    if (w.ended) return;
    stage([](Instance& i) { i.on_begin_step(); }, has_begin_step);
    if (w.network_stage) w.network_stage();
    sweep();
    alarms();
    key_presses();
    // Every instance's previous position becomes its position, as the instance is next read
    // or written (save_previous).
    ++w.previous_pass;
    stage([](Instance& i) { i.on_step(); }, has_step);
    motion();
    outside_room();
    collisions();
    stage([](Instance& i) { i.on_end_step(); }, has_end_step);
    animation();
    draw();
    end_of_step();
    ++w.steps;
}

}  // namespace rt

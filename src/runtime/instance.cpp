/*
 * Turns writes to an instance's built-in variables into their effects, and carries out its
 * movement, collision queries and event dispatch. An assignment to a wrapper arrives in
 * write_builtin, which stores the value raw through Access, then refreshes the copies the world
 * keeps in the instance's slot or reports that its collision box moved. The four motion variables
 * pass through set_cartesian or set_polar, so they change together. Movement methods probe
 * positions with the blocked helper and then assign x and y as game code would, which gives them
 * the same effects.
 */
#include "runtime/instance.h"

#include <cmath>
#include <string>

#include "runtime/debug.h"
#include "runtime/draw.h"
#include "runtime/instance_pool.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/sprite.h"
#include "runtime/world.h"
#include "runtime/world_state.h"

namespace rt {

using detail::Access;
using detail::Box;
using detail::Var;

namespace {

// -0 becomes +0, so a motion that stops reads as plain 0 everywhere.
double unsigned_zero(double v) {
    // Under the default rounding -0.0 + 0.0 is +0.0, and any other number comes back unchanged, so
    // the addition is not redundant.
    return v + 0.0;
}

// Brings an angle into [0, 360). fmod keeps the sign of its dividend: -450 gives -90, then 270.
// NaN and the infinities become 0.
double normal_direction(double d) {
    if (!std::isfinite(d)) return 0;
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
    // A tiny negative angle such as -1e-20 rounds to exactly 360 in the addition above; this takes
    // it to 0.
    if (d >= 360.0) d -= 360.0;
    return d;
}

// speed and direction follow a new (hspeed, vspeed); at speed 0 the direction stays.
void set_cartesian(Instance& s, double h, double v) {
    // Raw stores are required here: assigning to s.hspeed would enter write_builtin, which calls
    // this function again without end.
    Access::raw(s.hspeed) = h;
    Access::raw(s.vspeed) = v;
    const double sp = rt::sqrt(h * h + v * v);
    Access::raw(s.speed) = sp;
    if (sp > 0) Access::raw(s.direction) = point_direction(0, 0, h, v);
    detail::motion_written(s);
}

// Stores dir as given, so a caller with a new angle must pass it through normal_direction first.
// The sign of sp is kept too.
void set_polar(Instance& s, double sp, double dir) {
    Access::raw(s.speed) = sp;
    Access::raw(s.direction) = dir;
    if (sp == 0) {
        Access::raw(s.hspeed) = 0;
        Access::raw(s.vspeed) = 0;
    } else {
        Access::raw(s.hspeed) = unsigned_zero(lengthdir_x(sp, dir));
        Access::raw(s.vspeed) = unsigned_zero(lengthdir_y(sp, dir));
    }
    // Must follow the stores, since it works out the slot's flags from the new speeds.
    detail::motion_written(s);
}

// Truncates toward zero, so 2.9 gives 2. The negated test also catches NaN, for which the
// comparison is false; the bounds keep the cast within int, outside which it is undefined.
int to_index(double v) {
    if (!(v > -1e9) || v > 1e9) return -1;
    return static_cast<int>(v);
}

// The oldest instance of obj (solid ones only, when asked) that self would meet at (px, py);
// null for an instance without a mask, which meets nothing.
Instance* meeting_at(Instance& self, double px, double py, int obj, bool solid_only) {
    bool has_mask = false;
    const Box b = detail::box_at(self, px, py, has_mask);
    return has_mask ? detail::first_meeting(b, obj, &self, solid_only) : nullptr;
}

// Whether self would meet an instance of obj (solid ones only, when asked) at (px, py).
bool meets_at(Instance& self, double px, double py, int obj, bool solid_only) {
    bool has_mask = false;
    const Box b = detail::box_at(self, px, py, has_mask);
    return has_mask && detail::any_meeting(b, obj, &self, solid_only);
}

// Tests against every object. An instance without a mask is never blocked, so place_free and
// place_empty are true for it everywhere.
bool blocked(Instance& self, double px, double py, bool solid_only) {
    return meets_at(self, px, py, all, solid_only);
}

// Number of one-pixel steps for a distance. Zero or less stands for 1000 steps, a small fraction
// such as 0.3 rounds to no step, and the cap keeps the cast in range.
int step_count(double maxdist) {
    if (maxdist <= 0) return 1000;
    const double n = rt::round(maxdist);
    return n > 1e6 ? 1000000 : static_cast<int>(n);
}

// Walks a pixel at a time and stops at the last position that is not blocked; an instance blocked
// where it stands does not move. With its right edge at 9 and a wall starting at 12, a move to the
// right advances by 2.
void move_contact(Instance& self, double dir, double maxdist, bool solid_only) {
    double cx = self.x, cy = self.y;
    if (blocked(self, cx, cy, solid_only)) return;
    const double dx = lengthdir_x(1, dir), dy = lengthdir_y(1, dir);
    const int n = step_count(maxdist);
    for (int i = 0; i < n; ++i) {
        if (blocked(self, cx + dx, cy + dy, solid_only)) break;
        cx += dx;
        cy += dy;
    }
    // The walk uses locals and writes the position once, so the previous position and the
    // collision index are dealt with here and not at each step.
    self.x = cx;
    self.y = cy;
}

// Tries the next move on each axis alone, so a wall at the side reverses hspeed and leaves vspeed
// as it was.
void move_bounce(Instance& self, bool solid_only) {
    const double h = self.hspeed, v = self.vspeed;
    const bool hb = blocked(self, self.x + h, self.y, solid_only);
    const bool vb = blocked(self, self.x, self.y + v, solid_only);
    double nh = hb ? -h : h, nv = vb ? -v : v;
    // A corner can be free along both axes and still block the diagonal: then both speeds reverse,
    // (4, 3) becoming (-4, -3).
    if (!hb && !vb && blocked(self, self.x + h, self.y + v, solid_only)) {
        nh = -h;
        nv = -v;
    }
    // Reversing a speed of 0 gives -0, which compares equal to 0, so that alone causes no write.
    if (nh != h || nv != v) set_cartesian(self, nh, nv);
}

}  // namespace

namespace detail {

// Gravity counts against still because it would set a resting instance moving; friction does not,
// having nothing to slow. Any code that stores these variables raw must call this afterwards.
void motion_written(Instance& s) {
    if (Slot* slot = own_slot(s)) {
        slot->still = s.speed == 0 && s.hspeed == 0 && s.vspeed == 0 && s.gravity == 0;
        slot->pulled = s.gravity != 0;
        slot->braked = s.friction != 0;
    }
}

void animation_written(Instance& s) {
    if (Slot* slot = own_slot(s)) slot->animation_idle = s.image_speed == 0;
}

// While a pass is pending the stored pair is out of date, and the current position is the answer.
// The wrappers' reads of xprevious and yprevious come here.
double previous_of(const Instance& s, Var var) {
    if (previous_pending(s)) return var == Var::xprevious ? s.x : s.y;
    return var == Var::xprevious ? Access::raw(s.xprevious) : Access::raw(s.yprevious);
}

// Cases that end in break change the collision box and go on to touched; those that return do not.
// A new variable has to pick the right one, or the index goes stale.
void write_builtin(Instance& s, Var var, double value) {
    switch (var) {
        case Var::x:
            // Must come before the store: a pending previous position is still read from x and y,
            // and would otherwise be lost with the old value.
            save_previous(s);
            Access::raw(s.x) = value;
            break;
        case Var::y:
            save_previous(s);
            Access::raw(s.y) = value;
            break;
        case Var::xprevious:
            // Settles both coordinates first. While they are pending, reads return x and y, so the
            // value written here would not be seen.
            save_previous(s);
            Access::raw(s.xprevious) = value;
            return;
        case Var::yprevious:
            save_previous(s);
            Access::raw(s.yprevious) = value;
            return;
        case Var::friction:
            Access::raw(s.friction) = value;
            motion_written(s);
            return;
        case Var::gravity:
            Access::raw(s.gravity) = value;
            motion_written(s);
            return;
        case Var::image_speed:
            Access::raw(s.image_speed) = value;
            animation_written(s);
            return;
        case Var::image_index:
            Access::raw(s.image_index) = value;
            animation_written(s);
            return;
        case Var::depth:
            Access::raw(s.depth) = value;
            // Also guards the array access below, as an instance without a slot has no valid
            // position in depths.
            if (own_slot(s)) {
                World& w = world();
                double& depth = w.depths[static_cast<size_t>(st(s).slot)];
                // Compares before the old depth is overwritten; a change that leaves the key the
                // same is stored without being noted.
                if (depth_key(value) != depth_key(depth)) note_depth_moved(w, st(s).slot);
                depth = value;
            }
            return;
        case Var::visible:
            Access::raw(s.visible) = value != 0;
            if (Slot* slot = own_slot(s)) slot->visible = value != 0;
            return;
        case Var::image_xscale:
            Access::raw(s.image_xscale) = value;
            break;
        case Var::image_yscale:
            Access::raw(s.image_yscale) = value;
            break;
        case Var::image_angle:
            Access::raw(s.image_angle) = value;
            break;
        case Var::sprite_index:
            Access::raw(s.sprite_index) = to_index(value);
            animation_written(s);  // the frame count may differ
            break;
        case Var::mask_index:
            Access::raw(s.mask_index) = to_index(value);
            break;
        case Var::hspeed:
            // The other component is read before anything is stored: hspeed 3 written beside
            // vspeed 4 gives speed 5.
            set_cartesian(s, value, s.vspeed);
            return;
        case Var::vspeed:
            set_cartesian(s, s.hspeed, value);
            return;
        case Var::speed:
            set_polar(s, value, s.direction);
            return;
        case Var::direction: {
            const double d = normal_direction(value);
            // At speed 0 the angle is only stored, for a later write of speed.
            if (s.speed == 0) {
                Access::raw(s.direction) = d;
            } else {
                set_polar(s, s.speed, d);
            }
            return;
        }
    }
    touched(s);  // everything else above moves the collision box
}

}  // namespace detail

// slot_ refers to the entry inside Alarms, so this stores in place. The compound operators end
// here as well and are rounded: an alarm at 10 less 0.4 is 9.6, stored as 10 again.
AlarmRef& AlarmRef::operator=(double v) {
    slot_ = rt::round(v);
    detail::alarms_written(*owner_);
    return *this;
}

double& Alarms::slot(int k) {
    if (k >= 0 && k < alarm_count) return values_[k];
    show_error("alarm index " + std::to_string(k) + " is outside 0..11", false);
    // Reset at each bad access, so a value written through a wrong index is not read back later.
    scratch_ = -1;
    return scratch_;
}

// The class is aligned beyond what plain new provides, so new-expressions choose this overload,
// for derived classes too.
void* Instance::operator new(std::size_t size, std::align_val_t alignment) {
    return detail::pool_allocate(size, static_cast<std::size_t>(alignment));
}

// The virtual destructor makes size that of the actual derived class even when deleting through an
// Instance pointer, matching what was allocated.
void Instance::operator delete(void* p, std::size_t size, std::align_val_t alignment) {
    detail::pool_free(p, size, static_cast<std::size_t>(alignment));
}

Instance::Instance() = default;
Instance::~Instance() = default;

void Instance::on_draw() {
    draw_self();
}

void Instance::draw_self() {
    draw_instance_default(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle,
                          image_blend, image_alpha);
}

int Instance::id() const {
    return rt_.id;
}
int Instance::object_index() const {
    return rt_.object;
}
int Instance::image_number() const {
    return sprite_get_number(sprite_index);
}
// Carries the sign of the scale: a sprite 32 wide at image_xscale -1 gives -32.
double Instance::sprite_width() const {
    return sprite_get_width(sprite_index) * image_xscale;
}
double Instance::sprite_height() const {
    return sprite_get_height(sprite_index) * image_yscale;
}

int Instance::bbox_left() const {
    return detail::box_of(*this).left;
}
int Instance::bbox_right() const {
    return detail::box_of(*this).right;
}
int Instance::bbox_top() const {
    return detail::box_of(*this).top;
}
int Instance::bbox_bottom() const {
    return detail::box_of(*this).bottom;
}

bool Instance::place_free(double px, double py) {
    return !blocked(*this, px, py, true);
}
bool Instance::place_empty(double px, double py) {
    return !blocked(*this, px, py, false);
}

bool Instance::place_meeting(double px, double py, int obj) {
    return meets_at(*this, px, py, obj, false);
}

// Compare the result with noone: it is -4, which counts as true in a plain condition.
int Instance::instance_place(double px, double py, int obj) {
    const Instance* o = meeting_at(*this, px, py, obj, false);
    return o ? o->id() : noone;
}

// The rt:: is needed, as the bare name would find this member. A null instance leaves nobody out
// of the test.
int Instance::collision_point(double px, double py, int obj, bool, bool notme) {
    return rt::collision_point(px, py, obj, notme ? this : nullptr);
}

int Instance::collision_rectangle(double x1, double y1, double x2, double y2, int obj, bool,
                                  bool notme) {
    return rt::collision_rectangle(x1, y1, x2, y2, obj, notme ? this : nullptr);
}

void Instance::move_contact_solid(double dir, double maxdist) {
    move_contact(*this, dir, maxdist, true);
}
void Instance::move_contact_all(double dir, double maxdist) {
    move_contact(*this, dir, maxdist, false);
}

// The reverse of move_contact: steps while blocked and stops at the first free position. If the
// steps run out it stays where it got to, which may still be blocked.
void Instance::move_outside_solid(double dir, double maxdist) {
    double cx = x, cy = y;
    const double dx = lengthdir_x(1, dir), dy = lengthdir_y(1, dir);
    const int n = step_count(maxdist);
    for (int i = 0; i < n && blocked(*this, cx, cy, true); ++i) {
        cx += dx;
        cy += dy;
    }
    x = cx;
    y = cy;
}

// The argument is ignored; the bounce is the same either way.
void Instance::move_bounce_solid(bool) {
    move_bounce(*this, true);
}
void Instance::move_bounce_all(bool) {
    move_bounce(*this, false);
}

// Adds the two motions as vectors: moving right at 3 and adding 4 downward gives speed 5. If they
// cancel out, the old direction stays.
void Instance::motion_add(double dir, double spd) {
    set_cartesian(*this, hspeed + lengthdir_x(spd, dir), vspeed + lengthdir_y(spd, dir));
}

// Unlike motion_add, this stores the new direction even when spd is 0.
void Instance::motion_set(double dir, double spd) {
    set_polar(*this, spd, normal_direction(dir));
}

double Instance::distance_to_object(int obj) {
    const Box b = detail::box_of(*this);
    // -1 marks that nothing has been found yet; a real distance is never negative.
    double best = -1;
    detail::Snapshot snap;
    detail::collect(obj, snap.items);
    for (Instance* o : snap.items) {
        if (o == this) continue;
        const Box ob = detail::box_of(*o);
        // The gap between the facing edges, or 0 where the boxes overlap on this axis. Edges are
        // inclusive, so neighbours with edges at 9 and 10 are 1 apart. Gaps of 4 and 3 make a
        // distance of 5.
        const double dx = std::max(0, std::max(ob.left - b.right, b.left - ob.right));
        const double dy = std::max(0, std::max(ob.top - b.bottom, b.top - ob.bottom));
        const double d = rt::sqrt(dx * dx + dy * dy);
        if (best < 0 || d < best) best = d;
    }
    return best < 0 ? 1000000 : best;
}

double Instance::distance_to_point(double px, double py) {
    const Box b = detail::box_of(*this);
    // Keeps fractions, unlike the box-to-box distance: a point at 9.5 is 0.5 from a right edge at
    // 9.
    const double dx = std::max(0.0, std::max(px - b.right, b.left - px));
    const double dy = std::max(0.0, std::max(py - b.bottom, b.top - py));
    return rt::sqrt(dx * dx + dy * dy);
}

void Instance::action_wrap(bool horizontal, bool vertical) {
    const Box b = detail::box_of(*this);
    // Both edges belong to the box, hence the 1: from 0 to 15 is 16 pixels.
    const double bw = b.right - b.left + 1, bh = b.bottom - b.top + 1;
    bool wrapped = false;
    if (horizontal) {
        // In a room 640 wide, a 16-pixel box with its left edge at 640 moves by 656 to -16, just
        // outside the near edge. Overshoot is kept: 643 becomes -13.
        if (b.left >= room_width()) {
            x -= room_width() + bw;
            wrapped = true;
        } else if (b.right < 0) {
            x += room_width() + bw;
            wrapped = true;
        }
    }
    if (vertical) {
        if (b.top >= room_height()) {
            y -= room_height() + bh;
            wrapped = true;
        } else if (b.bottom < 0) {
            y += room_height() + bh;
            wrapped = true;
        }
    }
    // It comes in from beyond the far edge: outside until it has re-entered.
    if (wrapped && rt_.slot >= 0) detail::slot_of(*this).inside_room = false;
}

void Instance::instance_destroy() {
    detail::destroy(*this);
}
// Without rt:: this would call itself.
void Instance::instance_destroy(int id_or_obj) {
    rt::instance_destroy(id_or_obj);
}

// Calls are virtual, so the most derived handler runs. Unknown types and out-of-range alarm
// numbers do nothing; networking has no case here.
void Instance::event_perform(int type, int num) {
    switch (type) {
        case ev_create:
            on_create();
            break;
        case ev_destroy:
            on_destroy();
            break;
        case ev_alarm:
            if (num >= 0 && num < alarm_count) on_alarm(num);
            break;
        case ev_step:
            if (num == ev_step_begin) on_begin_step();
            if (num == ev_step_normal) on_step();
            if (num == ev_step_end) on_end_step();
            break;
        case ev_keypress:
            on_key_press(num);
            break;
        case ev_other:
            // User events are numbered 10 to 25, clear of the other numbers tested below: 13 runs
            // on_user(3).
            if (num >= ev_user0 && num < ev_user0 + user_event_count) {
                on_user(num - ev_user0);
            } else if (num == ev_outside) {
                on_outside_room();
            } else if (num == ev_game_start) {
                on_game_start();
            } else if (num == ev_game_end) {
                on_game_end();
            } else if (num == ev_room_start) {
                on_room_start();
            } else if (num == ev_room_end) {
                on_room_end();
            } else if (num == ev_animation_end) {
                on_animation_end();
            }
            break;
        case ev_draw:
            // Any number but ev_gui runs the normal draw handler.
            if (num == ev_gui) {
                on_draw_gui();
            } else {
                on_draw();
            }
            break;
        default:
            break;
    }
}

}  // namespace rt

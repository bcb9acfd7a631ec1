// The instance model: what every object of the game is made of.
//
// An object is a C++ class derived from rt::Instance, or from its parent object's class
// (`Zombie` derives from `enemy`), with its own variables as typed members. Its events are the
// virtual on_* member functions below: override those the object has; calling the parent's
// handler is calling the base class (`enemy::on_alarm(k)`). Collision events are registered
// per class with the object (object.h) and are inherited by child objects.
//
// Built-in variables read like plain numbers. Those whose writes do more than store are small
// wrapper types (Builtin<>) that convert to double (or int) and take =, +=, -=, *=, /=:
//   - hspeed, vspeed, speed and direction are one motion: writing hspeed or vspeed recomputes
//     speed, and direction while speed > 0; writing direction keeps speed and turns the motion
//     (at speed 0 it only stores the angle); writing speed keeps direction, 0 gives (0, 0).
//   - x, y, sprite_index, mask_index, image_xscale, image_yscale and image_angle move the
//     collision box, so the world's collision index follows them.
//   - alarm[k] stores round(v).
//   - xprevious, yprevious, friction, gravity, image_speed, image_index, depth and visible
//     only store, but the world keeps what its stages read of them beside its own
//     bookkeeping, so that a stage can pass over an instance that stands still, does not
//     animate or is hidden without reading it.
// A wrapper cannot be copied (`auto v = hspeed;` does not compile): write `double v = hspeed;`.
// Template functions that deduce their type (std::max) need the value: `std::max(+x, 0.0)`
// or rt::max. Read-only built-ins are functions: id(), object_index(), image_number(),
// sprite_width(), sprite_height(), bbox_left() ...
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

namespace rt {

class Instance;
struct Variables;

constexpr int noone = -4;  // "no instance"
constexpr int all = -3;    // every instance, wherever an object is expected
// Instance ids start here and only grow; object indices lie below, so one number can name
// either (instance_exists(x) takes both).
constexpr int first_instance_id = 100001;
constexpr int alarm_count = 12;
constexpr int user_event_count = 16;

// Event kinds and numbers, for event_perform.
enum EventType {
    ev_create = 0,
    ev_destroy = 1,
    ev_alarm = 2,
    ev_step = 3,
    ev_other = 7,
    ev_draw = 8,
    ev_keypress = 9,
};
enum EventStep { ev_step_normal = 0, ev_step_begin = 1, ev_step_end = 2 };
enum EventOther {
    ev_outside = 0,
    ev_game_start = 2,
    ev_game_end = 3,
    ev_room_start = 4,
    ev_room_end = 5,
    ev_animation_end = 7,
    ev_user0 = 10,  // ev_user0 + k for user event k (0..15)
};
enum EventDraw { ev_draw_normal = 0, ev_gui = 64 };

// One networking event, as the socket layer delivers it (its async_load).
struct NetworkEvent {
    int type = 0;     // 1 connect, 2 disconnect, 3 data, 4 non-blocking connect result
    int id = -1;      // the socket the event belongs to
    int socket = -1;  // the new socket of an incoming connection
    int buffer = -1;  // the received bytes; the buffer lives only during the event
    int size = 0;
    std::string ip;  // dotted quad
    int port = 0;    // the source port
    bool succeeded = false;
};

namespace detail {

struct Access;

enum class Var : std::uint8_t {
    x,
    y,
    hspeed,
    vspeed,
    speed,
    direction,
    image_xscale,
    image_yscale,
    image_angle,
    sprite_index,
    mask_index,
    xprevious,
    yprevious,
    friction,
    gravity,
    image_speed,
    image_index,
    depth,
    visible,
};

// An instance's collision box: whole pixels, inclusive; empty when right < left.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

// The world's bookkeeping for one instance; game code never touches it. 32 bytes, so that
// with the virtual table before it and the variables a move reads after it the instance's
// first two cache lines hold all a plain mover's step reads (see Variables). The collision
// box is not kept here: the index keeps the box of each instance it holds, and works out the
// cells a box covers from the box itself.
struct InstanceState {
    int id = 0;
    int object = -1;
    int slot = -1;        // its entry in the world's compact array
    bool marked = false;  // destroyed, removed at the end of the stage
    bool active = true;
    bool grid_dirty = false;  // in the world's list of instances whose place in the index is stale
    Instance* replaced_by = nullptr;  // instance_change made a new object for this instance
    // The world's count of previous-position passes when xprevious and yprevious were last
    // stored: a pass since then that the instance took part in left them at x and y, which
    // have not been written since (world_state.h, save_previous).
    std::uint64_t previous_pass = 0;
};
static_assert(sizeof(InstanceState) == 32);

// Stores a built-in variable with its effects (motion coupling, the collision index).
void write_builtin(Instance& self, Var var, double value);
// xprevious or yprevious as the step's passes left it.
double previous_of(const Instance& self, Var var);
// An alarm of the instance was written: the world notes whether any is set.
void alarms_written(Instance& self);

}  // namespace detail

// A built-in variable whose writes have an effect beyond storing (see the top of this file).
// It holds its value alone: its instance is found from where it lies in Variables.
template <detail::Var V, class T = double>
class Builtin {
  public:
    using value_type = T;
    Builtin(const Builtin&) = delete;
    operator T() const { return get(); }
    T get() const;
    Builtin& operator=(T v);
    Builtin& operator=(const Builtin& o) { return *this = o.get(); }
    Builtin& operator+=(T d) { return *this = static_cast<T>(get() + d); }
    Builtin& operator-=(T d) { return *this = static_cast<T>(get() - d); }
    Builtin& operator*=(T d) { return *this = static_cast<T>(get() * d); }
    Builtin& operator/=(T d) { return *this = static_cast<T>(get() / d); }

  private:
    friend struct Variables;
    friend struct detail::Access;
    explicit Builtin(T v = T{}) : v_(v) {}
    T v_;
};

// One alarm: reads as its count, stores round(v) when written.
class AlarmRef {
  public:
    AlarmRef(double& slot, Instance* owner) : slot_(slot), owner_(owner) {}
    operator double() const { return slot_; }
    AlarmRef& operator=(double v);
    AlarmRef& operator=(const AlarmRef& o) { return *this = o.slot_; }
    AlarmRef& operator+=(double d) { return *this = slot_ + d; }
    AlarmRef& operator-=(double d) { return *this = slot_ - d; }

  private:
    double& slot_;
    Instance* owner_;
};

// alarm[0] .. alarm[11]; below 0 an alarm is off. An index outside 0..11 is reported and
// reads and writes a scratch slot.
class Alarms {
  public:
    explicit Alarms(Instance* owner) : owner_(owner) { values_.fill(-1); }
    Alarms(const Alarms&) = delete;
    AlarmRef operator[](int k) { return AlarmRef(slot(k), owner_); }
    double operator[](int k) const { return const_cast<Alarms*>(this)->slot(k); }

  private:
    friend struct detail::Access;
    double& slot(int k);
    Instance* owner_;
    std::array<double, alarm_count> values_;
    double scratch_ = -1;
};

// The built-in variables of an instance (see the top of this file). What a step reads of a
// moving instance comes first: with the world's bookkeeping before it, it fills the first two
// cache lines of the instance. Those hold the position and the speeds the motion stage reads
// and writes, and what the box is worked out from at every move; after them, what friction and
// gravity read (a friction or gravity write recomputes the motion from direction).
struct Variables {
    Builtin<detail::Var::x> x;
    Builtin<detail::Var::y> y;
    // The position before this step's Step events.
    Builtin<detail::Var::xprevious> xprevious;
    Builtin<detail::Var::yprevious> yprevious;
    Builtin<detail::Var::hspeed> hspeed;
    Builtin<detail::Var::vspeed> vspeed;
    Builtin<detail::Var::speed> speed;
    Builtin<detail::Var::sprite_index, int> sprite_index{-1};
    Builtin<detail::Var::mask_index, int> mask_index{-1};  // -1: the sprite's mask
    Builtin<detail::Var::image_xscale> image_xscale{1};
    Builtin<detail::Var::image_yscale> image_yscale{1};
    Builtin<detail::Var::image_angle> image_angle;

    Builtin<detail::Var::friction> friction;
    Builtin<detail::Var::gravity> gravity;
    Builtin<detail::Var::direction> direction;  // degrees, 0 right, 90 up, [0, 360)

    Builtin<detail::Var::image_speed> image_speed{1};
    Builtin<detail::Var::image_index> image_index;
    Builtin<detail::Var::depth> depth;
    double gravity_direction = 270;
    double xstart = 0, ystart = 0;
    double image_alpha = 1;
    int image_blend = 16777215;
    Builtin<detail::Var::visible, bool> visible{true};
    bool solid = false;
    bool persistent = false;
};

namespace detail {
// The world's bookkeeping, the first thing in an instance after its virtual table.
struct Bookkeeping {
    InstanceState rt_;
};
// Where Variables begins in an instance: after the virtual table and the bookkeeping.
constexpr std::size_t variables_start = sizeof(void*) + sizeof(Bookkeeping);
}  // namespace detail

// Aligned to a cache line, so that what a step reads of every instance lies in as few lines
// as it can (see Variables).
class alignas(64) Instance : private detail::Bookkeeping, public Variables {
    friend struct detail::Access;

  public:
    Instance();
    virtual ~Instance();
    // Instances are made in the world's pool of instance memory (instance_pool.h).
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* p, std::size_t size, std::align_val_t alignment);
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // --- Events: override the ones the object has ---
    virtual void on_create() {}
    virtual void on_destroy() {}
    virtual void on_alarm(int /*k*/) {}
    virtual void on_begin_step() {}
    virtual void on_step() {}
    virtual void on_end_step() {}
    virtual void on_key_press(int /*key*/) {}  // once per key pressed in the step
    virtual void on_room_start() {}
    virtual void on_room_end() {}
    virtual void on_game_start() {}
    virtual void on_game_end() {}
    virtual void on_outside_room() {}
    virtual void on_animation_end() {}
    virtual void on_user(int /*k*/) {}
    virtual void on_networking(const NetworkEvent& /*e*/) {}
    // Without an override an instance draws its sprite with its image_* values (draw_self).
    virtual void on_draw();
    virtual void on_draw_gui() {}
    // instance_change made this object out of `previous` (same id): copy here the variables
    // the two classes share beyond the built-in ones, which are already copied.
    virtual void on_changed_from(const Instance& /*previous*/) {}

    // --- Built-in variables: those of Variables, and the alarms ---
    Alarms alarm{this};

    int id() const;
    int object_index() const;
    int image_number() const;     // frames of the sprite, 0 without one
    double sprite_width() const;  // of the sprite, scaled
    double sprite_height() const;
    int bbox_left() const;  // the collision box, whole pixels, inclusive
    int bbox_right() const;
    int bbox_top() const;
    int bbox_bottom() const;

    // --- Collision and motion, at this instance's mask ---
    bool place_free(double px, double py);   // no solid instance there
    bool place_empty(double px, double py);  // no instance at all there
    bool place_meeting(double px, double py, int obj);
    int instance_place(double px, double py, int obj);  // the oldest one met, or noone
    // The pixel (px, py) / the rectangle (corners included) against every instance of obj,
    // this one left out when notme; the oldest one met, or noone. prec is accepted for
    // compatibility: masks are boxes.
    int collision_point(double px, double py, int obj, bool prec, bool notme);
    int collision_rectangle(double x1, double y1, double x2, double y2, int obj, bool prec,
                            bool notme);
    void move_contact_solid(double dir, double maxdist);
    void move_contact_all(double dir, double maxdist);
    void move_outside_solid(double dir, double maxdist);
    void move_bounce_solid(bool advanced);
    void move_bounce_all(bool advanced);
    void motion_add(double dir, double spd);
    void motion_set(double dir, double spd);
    double distance_to_object(int obj);  // box to box, 0 when they meet; 1000000 for none
    double distance_to_point(double px, double py);
    // Wraps around the room: an instance wholly past one edge comes in at the other.
    void action_wrap(bool horizontal, bool vertical);

    // --- Events and lifetime ---
    void instance_destroy();               // this instance: Destroy runs at once
    void instance_destroy(int id_or_obj);  // as rt::instance_destroy
    // Becomes an instance of obj, keeping id, order and variables; perf runs this object's
    // Destroy and the new one's Create. The new object replaces this one: the code calling it
    // should touch this instance no more after the call.
    void instance_change(int obj, bool perf);
    void event_user(int k) { on_user(k); }
    // Runs the handler at once, inherited ones included, touching no alarm.
    void event_perform(int type, int num);
    void draw_self();
};

namespace detail {

// Where each built-in variable lies in Variables.
constexpr std::size_t offset_of(Var v) {
    switch (v) {
        case Var::x:
            return offsetof(Variables, x);
        case Var::y:
            return offsetof(Variables, y);
        case Var::hspeed:
            return offsetof(Variables, hspeed);
        case Var::vspeed:
            return offsetof(Variables, vspeed);
        case Var::speed:
            return offsetof(Variables, speed);
        case Var::direction:
            return offsetof(Variables, direction);
        case Var::image_xscale:
            return offsetof(Variables, image_xscale);
        case Var::image_yscale:
            return offsetof(Variables, image_yscale);
        case Var::image_angle:
            return offsetof(Variables, image_angle);
        case Var::sprite_index:
            return offsetof(Variables, sprite_index);
        case Var::mask_index:
            return offsetof(Variables, mask_index);
        case Var::xprevious:
            return offsetof(Variables, xprevious);
        case Var::yprevious:
            return offsetof(Variables, yprevious);
        case Var::friction:
            return offsetof(Variables, friction);
        case Var::gravity:
            return offsetof(Variables, gravity);
        case Var::image_speed:
            return offsetof(Variables, image_speed);
        case Var::image_index:
            return offsetof(Variables, image_index);
        case Var::depth:
            return offsetof(Variables, depth);
        case Var::visible:
            return offsetof(Variables, visible);
    }
    return 0;
}

// A plain mover's step reads its position and speeds, and what its box is worked out from:
// each of them lies in the instance's first two cache lines.
constexpr bool in_first_two_lines(Var v, std::size_t size) {
    return variables_start + offset_of(v) + size <= 128;
}
static_assert(in_first_two_lines(Var::x, 8) && in_first_two_lines(Var::y, 8) &&
              in_first_two_lines(Var::xprevious, 8) && in_first_two_lines(Var::yprevious, 8) &&
              in_first_two_lines(Var::hspeed, 8) && in_first_two_lines(Var::vspeed, 8) &&
              in_first_two_lines(Var::sprite_index, 4) && in_first_two_lines(Var::mask_index, 4) &&
              in_first_two_lines(Var::image_xscale, 8) &&
              in_first_two_lines(Var::image_yscale, 8) && in_first_two_lines(Var::image_angle, 8));

// The instance a built-in variable belongs to: every Variables is an Instance's.
template <Var V, class T>
Instance& owner_of(Builtin<V, T>& b) {
    static_assert(std::is_standard_layout_v<Variables>);
    char* vars = reinterpret_cast<char*>(&b) - offset_of(V);
    return static_cast<Instance&>(*reinterpret_cast<Variables*>(vars));
}
template <Var V, class T>
const Instance& owner_of(const Builtin<V, T>& b) {
    return owner_of(const_cast<Builtin<V, T>&>(b));
}

}  // namespace detail

// The previous position is kept by the world, which stores it only when it is about to change
// (world_state.h): its reads ask the world.
template <detail::Var V, class T>
T Builtin<V, T>::get() const {
    if constexpr (V == detail::Var::xprevious || V == detail::Var::yprevious) {
        return detail::previous_of(detail::owner_of(*this), V);
    } else {
        return v_;
    }
}

template <detail::Var V, class T>
Builtin<V, T>& Builtin<V, T>::operator=(T v) {
    detail::write_builtin(detail::owner_of(*this), V, static_cast<double>(v));
    return *this;
}

}  // namespace rt

// The object table: every object the game defines, by index, with its parent, its flags and
// the class that makes its instances.
//
// Each game module registers its classes once at start-up, before the first room:
//
//     rt::object_register<Player>({.index = obj_Player, .name = "Player", .sprite = spr_player})
//         .collision(obj_SolidWall, &Player::collide_wall)
//         .collision(obj_Flame, &Player::collide_flame);
//
// The class of a child object derives from its parent object's class, so events pass down by
// C++ inheritance. Collision handlers pass down through the table: a child has its parent's
// handlers, and its own handler for a target replaces the parent's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/instance.h"

namespace rt {

struct ObjectDef {
    int index = -1;
    std::string name;
    int parent = -1;
    bool solid = false;
    bool visible = true;
    bool persistent = false;
    double depth = 0;
    int sprite = -1;
    int mask = -1;  // -1: the sprite's own mask
};

using InstanceFactory = std::unique_ptr<Instance> (*)();
using CollisionFn = std::function<void(Instance& self, Instance& other)>;

// The events whose handler does nothing unless a class overrides it, one bit each: a stage
// passes over the instances whose class has not, without reading them.
enum EventFlag : std::uint16_t {
    has_begin_step = 1 << 0,
    has_step = 1 << 1,
    has_end_step = 1 << 2,
    has_draw_gui = 1 << 3,
    has_networking = 1 << 4,
    has_room_start = 1 << 5,
    has_room_end = 1 << 6,
    has_game_start = 1 << 7,
    has_game_end = 1 << 8,
    has_outside_room = 1 << 9,
    has_animation_end = 1 << 10,
    every_event = 0xFFFF,
};

// Puts an object at its index (replacing what was there). events: the EventFlags of the class
// make creates; with every_event each stage visits its instances.
void object_register(const ObjectDef& def, InstanceFactory make,
                     std::uint16_t events = every_event);
// Adds (or replaces) the object's own handler for collisions with target and its children.
void object_add_collision(int object, int target, CollisionFn fn);

bool object_exists(int obj);
std::string object_get_name(int obj);  // "" when none
int object_get_parent(int obj);        // -1 when none
int object_get_sprite(int obj);
bool object_get_solid(int obj);
bool object_get_visible(int obj);
bool object_get_persistent(int obj);
double object_get_depth(int obj);
int object_find(const std::string& name);  // -1 when none
// True when parent is an ancestor of child (not child itself).
bool object_is_ancestor(int child, int parent);
// True when obj is target or one of its descendants; every instance is of `all`. Inline, as
// every collision query asks it of what it meets.
inline bool object_is_a(int obj, int target) {
    return target == all || obj == target || object_is_ancestor(obj, target);
}
// Parents that exist, no loops; on failure a message naming the object.
bool objects_check(std::string& error);
// Forgets every object (tests).
void objects_clear();

// The object a registered class makes (all for rt::Instance itself, -1 for a class that was
// never registered).
template <class T>
inline int object_of_class = -1;
template <>
inline int object_of_class<Instance> = all;

template <class T>
class ObjectRegistration {
  public:
    explicit ObjectRegistration(int index) : index_(index) {}
    // Collisions with instances of target (and its children): fn(other). The other's class
    // derives from target's class, so the handler may take it as that class.
    template <class U>
    ObjectRegistration& collision(int target, void (T::*fn)(U& other)) {
        static_assert(std::is_base_of_v<Instance, U>);
        object_add_collision(index_, target, [fn](Instance& self, Instance& other) {
            (static_cast<T&>(self).*fn)(static_cast<U&>(other));
        });
        return *this;
    }

  private:
    int index_;
};

namespace detail {
// Whether the handler a member pointer names is Instance's own: a class that overrides it (or
// inherits an override) names its own or an intermediate class instead.
template <class C, class... A>
constexpr bool instance_own(void (C::*)(A...)) {
    return std::is_same_v<C, Instance>;
}
template <class T>
constexpr std::uint16_t events_of() {
    std::uint16_t e = 0;
    if (!instance_own(&T::on_begin_step)) e |= has_begin_step;
    if (!instance_own(&T::on_step)) e |= has_step;
    if (!instance_own(&T::on_end_step)) e |= has_end_step;
    if (!instance_own(&T::on_draw_gui)) e |= has_draw_gui;
    if (!instance_own(&T::on_networking)) e |= has_networking;
    if (!instance_own(&T::on_room_start)) e |= has_room_start;
    if (!instance_own(&T::on_room_end)) e |= has_room_end;
    if (!instance_own(&T::on_game_start)) e |= has_game_start;
    if (!instance_own(&T::on_game_end)) e |= has_game_end;
    if (!instance_own(&T::on_outside_room)) e |= has_outside_room;
    if (!instance_own(&T::on_animation_end)) e |= has_animation_end;
    return e;
}
}  // namespace detail

template <class T>
ObjectRegistration<T> object_register(const ObjectDef& def) {
    static_assert(std::is_base_of_v<Instance, T>);
    if constexpr (!std::is_same_v<T, Instance>) object_of_class<T> = def.index;
    object_register(
        def, []() -> std::unique_ptr<Instance> { return std::make_unique<T>(); },
        detail::events_of<T>());
    return ObjectRegistration<T>(def.index);
}

}  // namespace rt

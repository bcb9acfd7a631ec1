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

// Puts an object at its index (replacing what was there).
void object_register(const ObjectDef& def, InstanceFactory make);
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
// True when obj is target or one of its descendants; every instance is of `all`.
bool object_is_a(int obj, int target);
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

template <class T>
ObjectRegistration<T> object_register(const ObjectDef& def) {
    static_assert(std::is_base_of_v<Instance, T>);
    if constexpr (!std::is_same_v<T, Instance>) object_of_class<T> = def.index;
    object_register(def, []() -> std::unique_ptr<Instance> { return std::make_unique<T>(); });
    return ObjectRegistration<T>(def.index);
}

}  // namespace rt

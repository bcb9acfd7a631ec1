// The world: the instances of the running game, the queries over them and the step that moves
// them. The order of one step:
//   devices latched (by the loop) - Begin Step - networking - alarms - key presses - Step -
//   motion - Outside Room - collisions - End Step - animation - Draw, Draw GUI - room change,
//   restart or end.
// Every stage visits instances in creation order (Draw: by depth) over a snapshot taken when it
// starts, skipping instances destroyed or deactivated by the time their turn comes.
//
// Instance order is creation order, oldest first; ids only grow. Queries by object include the
// object's children. A destroyed instance is skipped by every later event, query and loop, and
// its variables stay readable until the end of the stage. Deactivated instances keep their
// state and take part in nothing until activated.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/instance.h"
#include "runtime/object.h"

namespace rt {

namespace detail {
template <class F, class Self, class R, class... A>
concept callable_as =
    !std::is_same_v<std::remove_cvref_t<F>, Self> && std::is_invocable_r_v<R, F&, A...>;
}  // namespace detail

// A callable passed down for the length of one call, without copying or allocating.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
  public:
    // Converts from any callable, as std::function does.
    template <detail::callable_as<FunctionRef, R, A...> F>
    FunctionRef(F&& f)
        : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* t, A... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(t))(std::forward<A>(a)...);
          }) {}
    R operator()(A... a) const { return call_(target_, std::forward<A>(a)...); }

  private:
    void* target_;
    R (*call_)(void*, A...);
};

// --- Creating and destroying ---
// Creates an instance of obj at (x, y); its Create has run when this returns. Returns its id,
// or noone when obj is not an object.
int instance_create(double x, double y, int obj);
// The same for a registered class: the new instance, or null.
template <class T>
T* create(double x, double y);
// An instance id: that instance. An object (or all): every instance of it. Destroy runs at
// once; destroying a destroyed instance does nothing.
void instance_destroy(int id_or_obj);

// --- Finding ---
// The instance with that id while it exists and is active; null otherwise.
Instance* instance_get(int id);
template <class T>
T* instance_get_as(int id);  // null also when it is not an instance of T's object
bool instance_exists(int id_or_obj);
int instance_number(int obj);
int instance_find(int obj, int n);  // the n-th in creation order (0: the oldest), or noone
// By the distance from (x, y) to the instance's (x, y); the oldest wins a tie.
int instance_nearest(double x, double y, int obj);
int instance_furthest(double x, double y, int obj);
// Instances whose box holds the pixel of (x, y): the oldest, or noone / whether any.
int instance_position(double x, double y, int obj);
bool position_meeting(double x, double y, int obj);
// As the Instance members, with the instance to leave out given (or null).
int collision_point(double x, double y, int obj, const Instance* exclude = nullptr);
int collision_rectangle(double x1, double y1, double x2, double y2, int obj,
                        const Instance* exclude = nullptr);

// --- Loops ---
// The instances of obj (an object, an instance id or all), oldest first, as they are now.
std::vector<Instance*> instances_of(int obj);
// with(obj): fn(instance) from the newest to the oldest over a snapshot; instances created in
// the loop are not visited, ones destroyed or deactivated before their turn are skipped.
void with(int obj, FunctionRef<void(Instance&)> fn);
template <class T, class F>
void with(F&& fn);  // fn(T&) over the instances of T's object
// The oldest instance of T's object (reading a field through an object name), or null.
template <class T>
T* first();
// `BackCont.crates`: the field of the oldest instance, or value_type{} (0) when there is none.
template <class T, class C, class M>
auto field(M C::*member);
// `BackCont.crates = v`: writes every instance; nothing when there is none.
template <class T, class C, class M, class V>
void field_set(M C::*member, const V& value);

// --- Activation ---
// Every active instance but notme (which may be null) is deactivated, at once.
void instance_deactivate_all(const Instance* notme);
void instance_activate_all();
void instance_activate_object(int id_or_obj);
void instance_deactivate_object(int id_or_obj);

// --- The game ---
// At the end of the step: Game End to every instance, then the program ends.
void game_end();
// At the end of the step: every instance removed without events, every module reset through
// its on_game_restart hook, buffers, surfaces and runtime sprites freed, the draw state reset,
// every sound stopped, the typed text emptied (keys still held stay held, pads stay
// connected), the first room entered as at program start. A restart or an end overrides a
// room change of the same step.
void game_restart();
// Modules register what a restart must put back to its start (their globals, sockets, sounds).
void on_game_restart(std::function<void()> reset);

// --- The networking stage ---
// The socket layer plugs in here: the stage calls it once per step, and it delivers each
// received event through dispatch_networking.
void world_set_network_stage(std::function<void()> stage);
// Runs the Networking event of every active instance, in creation order.
void dispatch_networking(const NetworkEvent& e);

// --- The program's side ---
// Enters the first room: its instances (Create, creation code), the room's code, Game Start
// to every instance, then Room Start. False (with a message) when there is no room.
bool world_start(std::string& error);
// One step, from Begin Step to the end-of-step room change; the loop latches the devices first.
void world_step();
// Makes the current step the last: at its end Game End runs whatever else was requested.
void world_stop_after_step();
// Ends the game now, outside any step: Game End to every instance (--steps 0).
void world_end_now();
// True once Game End has run: the program should end.
bool world_ended();
// Steps run since world_start.
long long world_step_count();
// Removes every instance without events and forgets every request (program exit, tests).
void world_reset();

}  // namespace rt

#include "runtime/world_templates.h"

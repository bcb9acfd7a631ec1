// Inside the world: the door into an instance's bookkeeping and the raw values behind its
// built-in variables. Not for the game.
#pragma once

#include "runtime/instance.h"

namespace rt::detail {

struct Access {
    static InstanceState& state(Instance& i) { return i.rt_; }
    static const InstanceState& state(const Instance& i) { return i.rt_; }
    template <Var V, class T>
    static T& raw(Builtin<V, T>& b) {
        return b.v_;
    }
    template <Var V, class T>
    static const T& raw(const Builtin<V, T>& b) {
        return b.v_;
    }
    static std::array<double, alarm_count>& alarms(Alarms& a) { return a.values_; }
};

inline InstanceState& st(Instance& i) {
    return Access::state(i);
}
inline const InstanceState& st(const Instance& i) {
    return Access::state(i);
}

}  // namespace rt::detail

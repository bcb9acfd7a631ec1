// The typed helpers of world.h; included by it.
#pragma once

#include <type_traits>

namespace rt {

namespace detail {

// instance_create's instance, even when its Create destroyed it (null for a bad object).
Instance* create_instance(double x, double y, int obj);
Instance* first_of(int obj);

// The type `field` returns for a member declared as M: M itself, or T for a Builtin<V, T>, so
// callers get a plain value and not the wrapper.
template <class M>
struct FieldValue {
    using type = M;
};
template <Var V, class T>
struct FieldValue<Builtin<V, T>> {
    using type = T;
};

}  // namespace detail

template <class T>
T* create(double x, double y) {
    static_assert(std::is_base_of_v<Instance, T>);
    const int obj = object_of_class<T>;
    if (obj < 0) return nullptr;
    return static_cast<T*>(detail::create_instance(x, y, obj));
}

template <class T>
T* instance_get_as(int id) {
    static_assert(std::is_base_of_v<Instance, T>);
    Instance* p = instance_get(id);
    // The static_cast below is valid only because object_is_a has passed; an id of another kind of
    // object gives null, just as a missing one does.
    if (!p || object_of_class<T> == -1 || !object_is_a(p->object_index(), object_of_class<T>)) {
        return nullptr;
    }
    return static_cast<T*>(p);
}

template <class T, class F>
void with(F&& fn) {
    static_assert(std::is_base_of_v<Instance, T>);
    const int obj = object_of_class<T>;
    if (obj == -1) return;
    with(obj, [&fn](Instance& i) { fn(static_cast<T&>(i)); });
}

template <class T>
T* first() {
    static_assert(std::is_base_of_v<Instance, T>);
    const int obj = object_of_class<T>;
    if (obj == -1) return nullptr;
    return static_cast<T*>(detail::first_of(obj));
}

template <class T, class C, class M>
auto field(M C::*member) {
    // C may be a base of T, since a pointer to an inherited member carries the declaring class.
    static_assert(std::is_base_of_v<C, T>);
    using V = typename detail::FieldValue<M>::type;
    T* p = first<T>();
    // With no instance the result is V{}, so an int field reads 0, the same as a stored 0.
    return p ? static_cast<V>(p->*member) : V{};
}

template <class T, class C, class M, class V>
void field_set(M C::*member, const V& value) {
    static_assert(std::is_base_of_v<C, T>);
    // Writes to each instance `with` visits, whereas `field` reads just the one from `first`.
    with<T>([&](T& i) { i.*member = value; });
}

}  // namespace rt

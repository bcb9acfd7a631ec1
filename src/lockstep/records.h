// The library's record types. Each record is a struct held by a shared pointer, so every holder
// sees a field written through any other, and no operation copies a record behind its holders'
// backs. A record has no release of its own: what it owns (buffers, queues) is released by its
// type's destroy operation, called by its owner.
//
// The type descriptors are a fixed table of (type id, name). Nothing tests a record's type, so
// the records carry no marker; the marker globals point into the table once the library starts.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// One row of the table of library types.
struct dp_type_desc {
    int id;                 // the type id; the ids are not contiguous and no others are used
    std::string_view name;  // the type name
    int kind;               // 90 for a class type, 91 for the enum of input tree values
    int fields;             // number of fields of its records (-1: any number)
};

inline constexpr int dp_kind_class = 90;
inline constexpr int dp_kind_enum = 91;

// Every library type, in the order the library makes their descriptors at start-up.
inline constexpr std::array<dp_type_desc, 15> dp_type_table = {{
    {0, "array", dp_kind_class, -1},
    {19, "dp_net_adapter", dp_kind_class, 0},
    {20, "dp_net_platformadapter", dp_kind_class, 0},
    {36, "dp_hub_link", dp_kind_class, 9},
    {40, "dp_player", dp_kind_class, 15},
    {41, "dp__Player_ActivePlayerIterator", dp_kind_class, 4},
    {47, "dp_input_InLeaf", dp_kind_enum, -1},
    {48, "dp_input_node", dp_kind_class, 2},
    {52, "dp_input_adapter", dp_kind_class, 0},
    {57, "dp_scheme", dp_kind_class, 6},
    {59, "dp_state", dp_kind_class, 9},
    {63, "dp_link", dp_kind_class, 30},
    {64, "dp_link_relpacket", dp_kind_class, 2},
    {90, "type_class", dp_kind_class, 3},
    {91, "type_enum", dp_kind_class, 2},
}};

// The row of a type id, or null for an id that is no library type.
const dp_type_desc* dp_type_find(int id);

// A class or enum descriptor by id and name (a row of the table when the id is known).
const dp_type_desc* type_class_create(int id, std::string_view name);
const dp_type_desc* type_enum_create(int id, std::string_view name);

// The library's fixed-size vector: the per-control values of an input state. Sized once at
// creation; a width of 0 is a valid, empty vector.
using dp_type_vector = std::vector<double>;
dp_type_vector dp_type_vector__new(int n, double value);

// 1 for a value that is set, 0 for an unset one.
template <class T>
int is_defined(const std::optional<T>& v) {
    return v.has_value() ? 1 : 0;
}
template <class T>
int is_defined(const std::shared_ptr<T>& v) {
    return v ? 1 : 0;
}

// The socket adapter record: it has no fields; its operations belong to the link layer.
struct dp_net_platformadapter {};
std::shared_ptr<dp_net_platformadapter> dp_net_platformadapter_create();

// Inside the world: the object table's entries. Not for the game.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/object.h"

namespace rt::detail {

struct CollisionEntry {
    int target = -1;
    CollisionFn fn;
};

struct ObjectInfo {
    ObjectDef def;
    InstanceFactory make = nullptr;
    std::uint16_t events = every_event;  // the EventFlags of the class make creates
    std::vector<CollisionEntry> own;     // as registered
    std::vector<CollisionEntry> table;   // own and inherited, by ascending target
    // By object index, a bit for each object whose instances some entry of table is for.
    std::vector<std::uint64_t> handled;
    bool table_built = false;
};

// Whether one of the object's collision handlers is for instances of other.
inline bool handles_collisions_with(const ObjectInfo& o, int other) {
    const auto word = static_cast<size_t>(other) / 64;
    return other >= 0 && word < o.handled.size() && ((o.handled[word] >> (other % 64)) & 1);
}

// Null when obj is not a registered object.
const ObjectInfo* object_info(int obj);
// The object's collision handlers, own and inherited, by ascending target index.
const std::vector<CollisionEntry>& object_collisions(int obj);
// The object's entry with its handlers in order, or null when it has none.
const ObjectInfo* object_with_collisions(int obj);
// Changes whenever an object is registered or forgotten or a handler is added: what
// object_with_collisions gave holds until then.
std::uint64_t object_tables_version();
// The object and every object that descends from it, by ascending index; empty when obj is not
// a registered object.
const std::vector<int>& object_family(int obj);

}  // namespace rt::detail

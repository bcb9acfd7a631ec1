/*
 * Keeps the program's object definitions in one table indexed by object number, and derives from
 * it what collision and inheritance queries need. Registering an object, adding a handler or
 * clearing the table only marks the derived data stale. The next collision query then rebuilds the
 * handler tables, parents before children, and the next inheritance query rebuilds the ancestry
 * bits and families. The derived data is replaced as a whole, so references handed out earlier do
 * not outlast a change.
 */
#include "runtime/object.h"

#include <algorithm>
#include <cstdint>

#include "runtime/object_table.h"

namespace rt {

namespace {

// The position is the object's index. A slot whose make is null is a gap left by growing the
// table, and counts as no object.
std::vector<detail::ObjectInfo> g_objects;
bool g_tables_stale = true;
// Counts up on every change and is not reset by objects_clear, so an equal value means the tables
// have not changed in between.
std::uint64_t g_tables_version = 0;

// Who descends from whom, as one row of bits per object: queries ask it for every candidate
// instance, so it is worked out once per change of the table instead of by walking parents.
std::vector<std::uint64_t> g_ancestry;
size_t g_ancestry_words = 0;
// Each object's family: itself and every object that descends from it, by index.
std::vector<std::vector<int>> g_families;
bool g_ancestry_stale = true;

// Null for a negative index, one past the end or a gap. The pointer lasts only until g_objects
// grows or is cleared.
detail::ObjectInfo* info(int obj) {
    if (obj < 0 || static_cast<size_t>(obj) >= g_objects.size()) return nullptr;
    detail::ObjectInfo& o = g_objects[obj];
    return o.make ? &o : nullptr;
}

// A child's table: its parent's, with its own handlers replacing the parent's for the same
// target, sorted by target index (the order collision events run in).
void build_table(int obj, int depth) {
    detail::ObjectInfo* o = info(obj);
    if (!o || o->table_built) return;
    std::vector<detail::CollisionEntry> table;
    detail::ObjectInfo* p = info(o->def.parent);
    // table_built is set only at the end, so in a loop of parents the recursion would never stop
    // without the depth bound.
    if (p && depth < 64) {
        build_table(o->def.parent, depth + 1);
        table = p->table;
    }
    for (const auto& own : o->own) {
        auto it = std::find_if(table.begin(), table.end(), [&](const detail::CollisionEntry& e) {
            return e.target == own.target;
        });
        if (it != table.end()) {
            it->fn = own.fn;
        } else {
            table.push_back(own);
        }
    }
    // Each target occurs once by now, so the order is fully determined although std::sort is not
    // stable.
    std::sort(table.begin(), table.end(),
              [](const detail::CollisionEntry& a, const detail::CollisionEntry& b) {
                  return a.target < b.target;
              });
    o->table = std::move(table);
    o->table_built = true;
}

void mark_stale() {
    ++g_tables_version;
    g_tables_stale = true;
    g_ancestry_stale = true;
    // Every object is reset, not just the changed one, because descendants hold copies of its
    // handlers.
    for (auto& o : g_objects) o.table_built = false;
}

}  // namespace

namespace detail {

const ObjectInfo* object_info(int obj) {
    return info(obj);
}

namespace {

// Which objects each table's handlers are for, descendants of their targets included.
void mark_handled() {
    const size_t n = g_objects.size();
    for (size_t i = 0; i < n; ++i) {
        ObjectInfo* o = info(static_cast<int>(i));
        if (!o) continue;
        // One bit per object, rounded up to whole words: 65 objects take 2. An object without
        // handlers keeps an empty vector, so check its size before indexing.
        o->handled.assign(o->table.empty() ? 0 : (n + 63) / 64, 0);
        if (o->table.empty()) continue;
        for (size_t other = 0; other < n; ++other) {
            const bool handled =
                std::any_of(o->table.begin(), o->table.end(), [other](const CollisionEntry& e) {
                    return object_is_a(static_cast<int>(other), e.target);
                });
            if (handled) o->handled[other / 64] |= std::uint64_t(1) << (other % 64);
        }
    }
}

void build_tables() {
    if (!g_tables_stale) return;
    for (size_t i = 0; i < g_objects.size(); ++i) build_table(static_cast<int>(i), 0);
    // Reads the finished tables, so it has to follow the loop that builds them.
    mark_handled();
    g_tables_stale = false;
}

}  // namespace

const std::vector<CollisionEntry>& object_collisions(int obj) {
    static const std::vector<CollisionEntry> none;
    build_tables();
    const ObjectInfo* o = info(obj);
    return o ? o->table : none;
}

std::uint64_t object_tables_version() {
    return g_tables_version;
}

// Null both for an unknown object and for one with no handlers, own or inherited.
const ObjectInfo* object_with_collisions(int obj) {
    build_tables();
    const ObjectInfo* o = info(obj);
    return o && !o->table.empty() ? o : nullptr;
}

}  // namespace detail

void object_register(const ObjectDef& def, InstanceFactory make, std::uint16_t events) {
    if (def.index < 0 || !make) return;
    if (static_cast<size_t>(def.index) >= g_objects.size()) g_objects.resize(def.index + 1);
    detail::ObjectInfo& o = g_objects[def.index];
    o.def = def;
    o.make = make;
    o.events = events;
    // Registering an index again drops its own handlers, so they must be added after the
    // registration.
    o.own.clear();
    mark_stale();
}

// The object must be registered already, or the handler is silently ignored. The target is not
// checked, so it may be registered later. A second handler for the same target replaces the first.
void object_add_collision(int object, int target, CollisionFn fn) {
    detail::ObjectInfo* o = info(object);
    if (!o || !fn) return;
    auto it = std::find_if(o->own.begin(), o->own.end(),
                           [&](const detail::CollisionEntry& e) { return e.target == target; });
    if (it != o->own.end()) {
        it->fn = std::move(fn);
    } else {
        o->own.push_back({target, std::move(fn)});
    }
    mark_stale();
}

bool object_exists(int obj) {
    return info(obj) != nullptr;
}

std::string object_get_name(int obj) {
    const detail::ObjectInfo* o = info(obj);
    return o ? o->def.name : std::string();
}

int object_get_parent(int obj) {
    const detail::ObjectInfo* o = info(obj);
    // A parent that is not registered reads as -1, the same as having none.
    return o && info(o->def.parent) ? o->def.parent : -1;
}

int object_get_sprite(int obj) {
    const detail::ObjectInfo* o = info(obj);
    return o ? o->def.sprite : -1;
}

bool object_get_solid(int obj) {
    const detail::ObjectInfo* o = info(obj);
    return o && o->def.solid;
}

bool object_get_visible(int obj) {
    const detail::ObjectInfo* o = info(obj);
    return o && o->def.visible;
}

bool object_get_persistent(int obj) {
    const detail::ObjectInfo* o = info(obj);
    return o && o->def.persistent;
}

double object_get_depth(int obj) {
    const detail::ObjectInfo* o = info(obj);
    return o ? o->def.depth : 0;
}

// When names repeat, the lowest index wins.
int object_find(const std::string& name) {
    for (size_t i = 0; i < g_objects.size(); ++i) {
        if (g_objects[i].make && g_objects[i].def.name == name) return static_cast<int>(i);
    }
    return -1;
}

namespace {

void build_ancestry() {
    const size_t n = g_objects.size();
    g_ancestry_words = (n + 63) / 64;
    g_ancestry.assign(n * g_ancestry_words, 0);
    for (size_t child = 0; child < n; ++child) {
        const detail::ObjectInfo* o = info(static_cast<int>(child));
        // The depth bound keeps a mistaken loop of parents from hanging the table.
        for (int depth = 0; o && depth < 64; ++depth) {
            const int p = o->def.parent;
            if (p < 0 || static_cast<size_t>(p) >= n) break;
            // With 100 objects a row is 2 words, so child 3 with ancestor 70 sets bit 6 of word 3
            // * 2 + 1 = 7.
            g_ancestry[child * g_ancestry_words + p / 64] |= std::uint64_t(1) << (p % 64);
            o = info(p);
        }
    }
    g_families.assign(n, {});
    for (size_t obj = 0; obj < n; ++obj) {
        if (!info(static_cast<int>(obj))) continue;
        // The object comes first, then its descendants in ascending index order, whatever their
        // distance.
        g_families[obj].push_back(static_cast<int>(obj));
        for (size_t child = 0; child < n; ++child) {
            const std::uint64_t word = g_ancestry[child * g_ancestry_words + obj / 64];
            if ((word >> (obj % 64)) & 1) g_families[obj].push_back(static_cast<int>(child));
        }
    }
    g_ancestry_stale = false;
}

}  // namespace

const std::vector<int>& detail::object_family(int obj) {
    static const std::vector<int> none;
    if (g_ancestry_stale) build_ancestry();
    return obj >= 0 && static_cast<size_t>(obj) < g_families.size() ? g_families[obj] : none;
}

bool object_is_ancestor(int child, int parent) {
    // The rebuild comes before the bounds checks: it sizes the rows to g_objects, so an index that
    // passes them is also inside g_ancestry.
    if (g_ancestry_stale) build_ancestry();
    if (child < 0 || parent < 0 || static_cast<size_t>(child) >= g_objects.size() ||
        static_cast<size_t>(parent) >= g_objects.size() || !info(child)) {
        return false;
    }
    const std::uint64_t word = g_ancestry[child * g_ancestry_words + parent / 64];
    return (word >> (parent % 64)) & 1;
}

// Stops at the first problem in index order; error is written only when the result is false.
bool objects_check(std::string& error) {
    for (size_t i = 0; i < g_objects.size(); ++i) {
        const detail::ObjectInfo& o = g_objects[i];
        if (!o.make) continue;
        if (o.def.parent >= 0 && !info(o.def.parent)) {
            error = "object " + o.def.name + " (" + std::to_string(i) + ") names parent " +
                    std::to_string(o.def.parent) + ", which does not exist";
            return false;
        }
        int p = o.def.parent;
        for (size_t steps = 0; p >= 0; ++steps) {
            // The step count catches a loop that does not contain the starting object. With
            // parents 0 to 1, 1 to 2 and 2 to 1, the walk from 0 never returns to 0 and ends once
            // steps exceeds 3.
            if (steps > g_objects.size() || p == static_cast<int>(i)) {
                error = "object " + o.def.name + " (" + std::to_string(i) + ") is its own ancestor";
                return false;
            }
            p = info(p) ? info(p)->def.parent : -1;
        }
    }
    return true;
}

void objects_clear() {
    g_objects.clear();
    mark_stale();
}

}  // namespace rt

// Tables of objects by handle (buffers, surfaces, text files): a handle is an index into the
// table, and a new object takes the lowest free one. The free handles below the table's end
// are kept in a heap, so taking one costs a few steps however many objects live.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace rt {

template <class T>
struct HandleTable {
    std::vector<std::unique_ptr<T>> slots;
    std::vector<int> free;  // min-heap of the empty slots' handles

    void clear() {
        slots.clear();
        free.clear();
    }
};

// The object of a handle, or null when the handle is free or out of range.
template <class T>
T* handle_get(const HandleTable<T>& table, int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= table.slots.size()) return nullptr;
    return table.slots[static_cast<std::size_t>(handle)].get();
}

// Puts the object at the lowest free handle and returns that handle.
template <class T>
int handle_take(HandleTable<T>& table, std::unique_ptr<T> object) {
    if (!table.free.empty()) {
        std::pop_heap(table.free.begin(), table.free.end(), std::greater<int>());
        const int h = table.free.back();
        table.free.pop_back();
        table.slots[static_cast<std::size_t>(h)] = std::move(object);
        return h;
    }
    table.slots.push_back(std::move(object));
    return static_cast<int>(table.slots.size() - 1);
}

// Frees the object of a handle that holds one.
template <class T>
void handle_free(HandleTable<T>& table, int handle) {
    if (!handle_get(table, handle)) return;
    table.slots[static_cast<std::size_t>(handle)].reset();
    table.free.push_back(handle);
    std::push_heap(table.free.begin(), table.free.end(), std::greater<int>());
}

}  // namespace rt

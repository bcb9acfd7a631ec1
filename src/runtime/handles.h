// Tables of objects by handle (buffers, surfaces, text files): a handle is an index into the
// table, and a new object takes the lowest free one.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace rt {

// The object of a handle, or null when the handle is free or out of range.
template <class T>
T* handle_get(const std::vector<std::unique_ptr<T>>& table, int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= table.size()) return nullptr;
    return table[static_cast<std::size_t>(handle)].get();
}

// Puts the object at the lowest free handle and returns that handle.
template <class T>
int handle_take(std::vector<std::unique_ptr<T>>& table, std::unique_ptr<T> object) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = std::move(object);
            return static_cast<int>(i);
        }
    }
    table.push_back(std::move(object));
    return static_cast<int>(table.size() - 1);
}

// Frees the object of a handle that holds one.
template <class T>
void handle_free(std::vector<std::unique_ptr<T>>& table, int handle) {
    if (!handle_get(table, handle)) return;
    table[static_cast<std::size_t>(handle)].reset();
    while (!table.empty() && !table.back()) table.pop_back();
}

}  // namespace rt

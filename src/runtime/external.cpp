#include "runtime/external.h"

#include <map>
#include <utility>

#include "runtime/debug.h"

namespace rt {

namespace {

using Key = std::pair<std::string, std::string>;  // library, function

struct Externals {
    std::map<Key, ExternalFunction> registered;
    std::vector<Key> handles;  // by handle
};

Externals& externals() {
    static Externals e;
    return e;
}

}  // namespace

void external_register(const std::string& dll, const std::string& name, ExternalFunction fn) {
    externals().registered[{dll, name}] = std::move(fn);
}

void external_clear() {
    externals() = Externals{};
}

int external_define(const std::string& dll, const std::string& name, int, int, int,
                    std::initializer_list<int>) {
    Externals& e = externals();
    const Key key{dll, name};
    if (!e.registered.count(key)) {
        show_error("external_define: cannot load " + name + " from the library " + dll +
                       " (no such library on this platform)",
                   false);
        return -1;
    }
    for (std::size_t i = 0; i < e.handles.size(); ++i) {
        if (e.handles[i] == key) return static_cast<int>(i);
    }
    e.handles.push_back(key);
    return static_cast<int>(e.handles.size() - 1);
}

double external_call(int handle, const std::vector<ExternalValue>& args) {
    Externals& e = externals();
    if (handle < 0 || static_cast<std::size_t>(handle) >= e.handles.size()) return 0;
    auto it = e.registered.find(e.handles[static_cast<std::size_t>(handle)]);
    if (it == e.registered.end() || !it->second) return 0;
    return it->second(args);
}

}  // namespace rt

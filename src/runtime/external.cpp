#include "runtime/external.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "runtime/debug.h"
#include "runtime/strings.h"

namespace rt {

namespace {

using Key = std::pair<std::string, std::string>;  // library, function

struct Defined {
    Key key;
    void* symbol = nullptr;   // a library function, or null for a registered stand-in
    std::vector<int> types;   // its arguments' types
};

struct Externals {
    std::map<Key, ExternalFunction> registered;
    std::vector<Defined> handles;  // by handle
};

Externals& externals() {
    static Externals e;
    return e;
}

// Libraries by path, loaded once and kept: a library may still be running work of its own
// (a download in flight) when the game forgets its handles.
std::map<std::string, void*>& loaded() {
    static std::map<std::string, void*> libs;
    return libs;
}

std::string program_folder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    const std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The shared object's file name for the game's library name.
std::string shared_name(const std::string& dll) {
    if (ends_with(dll, ".so")) return dll;
    const std::size_t dot = dll.rfind('.');
    const std::string lower = string_lower(dll);
    if (dot != std::string::npos && ends_with(lower, ".dll")) return dll.substr(0, dot) + ".so";
    return dll + ".so";
}

bool readable(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

// Where the library is: beside the program, then on the library path. The library path is
// searched by the loader itself, so a name found there is returned bare for dlopen.
std::string find_library(const std::string& dll) {
    if (dll.empty()) return "";
    const std::string name = shared_name(dll);
    if (name.find('/') != std::string::npos) return readable(name) ? name : "";
    const std::string beside = program_folder() + "/" + name;
    if (readable(beside)) return beside;
    if (loaded().count(name)) return name;
    // Not loaded yet: ask the loader to find it (it stays loaded, as every library here does).
    if (void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        loaded().emplace(name, h);
        return name;
    }
    return "";
}

void* load(const std::string& path, std::string& why) {
    auto it = loaded().find(path);
    if (it != loaded().end()) return it->second;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        why = e ? e : "cannot be loaded";
        return nullptr;
    }
    loaded().emplace(path, h);
    return h;
}

struct Slot {
    double real = 0;
    std::string text;
};

// Calls sym as double(A...), one C argument per declared type: reals as double, strings as
// const char*. Each step of the recursion adds one argument of the declared type.
template <class... A>
double call_with(void* sym, const std::vector<int>& types, const std::vector<Slot>& slots,
                 A... done) {
    constexpr std::size_t k = sizeof...(A);
    if constexpr (k < static_cast<std::size_t>(external_args_max)) {
        if (k < types.size()) {
            if (types[k] == ty_string) {
                return call_with(sym, types, slots, done..., slots[k].text.c_str());
            }
            return call_with(sym, types, slots, done..., slots[k].real);
        }
    }
    using Fn = double (*)(A...);
    return reinterpret_cast<Fn>(sym)(done...);
}

void refuse(const std::string& dll, const std::string& name, const std::string& why) {
    show_error("external_define: cannot load " + name + " from the library " + dll + " (" + why +
                   ")",
               false);
}

int handle_of(Externals& e, Defined d) {
    for (std::size_t i = 0; i < e.handles.size(); ++i) {
        if (e.handles[i].key == d.key) {
            e.handles[i] = std::move(d);
            return static_cast<int>(i);
        }
    }
    e.handles.push_back(std::move(d));
    return static_cast<int>(e.handles.size() - 1);
}

}  // namespace

void external_register(const std::string& dll, const std::string& name, ExternalFunction fn) {
    externals().registered[{dll, name}] = std::move(fn);
}

void external_clear() {
    externals() = Externals{};
}

std::string external_library_path(const std::string& dll) {
    for (const auto& [key, fn] : externals().registered) {
        if (key.first == dll && fn) return "(built in)";
    }
    return find_library(dll);
}

int external_define(const std::string& dll, const std::string& name, int, int restype, int argc,
                    std::initializer_list<int> argtypes) {
    Externals& e = externals();
    const Key key{dll, name};
    if (e.registered.count(key)) return handle_of(e, Defined{key, nullptr, {}});

    std::vector<int> types(argtypes);
    if (argc < 0 || argc > external_args_max) {
        refuse(dll, name, "takes at most " + string(external_args_max) + " arguments");
        return -1;
    }
    if (restype != ty_real) {
        refuse(dll, name, "only functions returning a real can be called");
        return -1;
    }
    types.resize(static_cast<std::size_t>(argc), ty_real);
    const std::string path = find_library(dll);
    if (path.empty()) {
        refuse(dll, name, "no such library beside the program or on the library path");
        return -1;
    }
    std::string why;
    void* lib = load(path, why);
    if (!lib) {
        refuse(dll, name, why);
        return -1;
    }
    void* sym = dlsym(lib, name.c_str());
    if (!sym) {
        refuse(dll, name, "the library has no such function");
        return -1;
    }
    return handle_of(e, Defined{key, sym, std::move(types)});
}

double external_call(int handle, const std::vector<ExternalValue>& args) {
    Externals& e = externals();
    if (handle < 0 || static_cast<std::size_t>(handle) >= e.handles.size()) return 0;
    const Defined& d = e.handles[static_cast<std::size_t>(handle)];
    if (!d.symbol) {
        auto it = e.registered.find(d.key);
        if (it == e.registered.end() || !it->second) return 0;
        return it->second(args);
    }
    std::vector<Slot> slots(d.types.size());
    for (std::size_t i = 0; i < slots.size() && i < args.size(); ++i) {
        if (const double* v = std::get_if<double>(&args[i])) {
            slots[i].real = *v;
            slots[i].text = string(*v);
        } else {
            slots[i].text = std::get<std::string>(args[i]);
            slots[i].real = real(slots[i].text);
        }
    }
    return call_with(d.symbol, d.types, slots);
}

}  // namespace rt

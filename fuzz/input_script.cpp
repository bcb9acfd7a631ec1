// Input scripts as a person might write them, or as junk: the reader never crashes, and a
// script it takes has its events in step order, each key event with a key it knows, each wait
// with a text to wait for and each screenshot with a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    rt::InputScript script;
    std::string error;
    if (!rt::script_parse(text, "fuzz", script, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    long long last = 0;
    for (const rt::ScriptEvent& e : script.events) {
        if (e.step < last) std::abort();
        last = e.step;
        const bool key = e.kind == rt::ScriptEvent::down || e.kind == rt::ScriptEvent::up;
        if (key && e.key < 2) std::abort();
        if ((e.kind == rt::ScriptEvent::wait || e.kind == rt::ScriptEvent::screenshot) &&
            e.chars.empty()) {
            std::abort();
        }
    }
    return 0;
}

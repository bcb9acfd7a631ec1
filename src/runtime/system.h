// The program's surroundings: launch parameters, clipboard, operating system.
#pragma once

#include <string>
#include <vector>

namespace rt {

// The command line without the runtime's own options; index 0 is the program path.
void parameters_set(std::vector<std::string> args);
int parameter_count();  // entries, index 0 (the program path) included
std::string parameter_string(int index);  // "" out of range

void clipboard_set_text(const std::string& text);
std::string clipboard_get_text();
bool clipboard_has_text();
// A window backend installs its own clipboard; until then the text stays in memory.
struct ClipboardBackend {
    virtual ~ClipboardBackend() = default;
    virtual void set(const std::string& text) = 0;
    virtual std::string get() = 0;
};
void clipboard_set_backend(ClipboardBackend* backend);

constexpr int os_linux = 6;
int os_type();

}  // namespace rt

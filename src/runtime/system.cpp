/*
 * Keeps the launch parameters and the clipboard in process-wide variables; clipboard calls go to
 * the installed backend, or to a plain string when there is none.
 */
#include "runtime/system.h"

#include <utility>

namespace rt {

namespace {

std::vector<std::string> g_parameters;
std::string g_clipboard;  // used until a backend is installed
ClipboardBackend* g_clipboard_backend = nullptr;

}  // namespace

void parameters_set(std::vector<std::string> args) { g_parameters = std::move(args); }

int parameter_count() { return static_cast<int>(g_parameters.size()); }

std::string parameter_string(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= g_parameters.size()) return "";
    return g_parameters[static_cast<std::size_t>(index)];
}

void clipboard_set_text(const std::string& text) {
    if (g_clipboard_backend) {
        g_clipboard_backend->set(text);
    } else {
        g_clipboard = text;
    }
}

std::string clipboard_get_text() {
    return g_clipboard_backend ? g_clipboard_backend->get() : g_clipboard;
}

bool clipboard_has_text() { return !clipboard_get_text().empty(); }

// The pointer is kept but not owned, so the backend must outlive its installation. Text already
// held in memory is not handed over to it.
void clipboard_set_backend(ClipboardBackend* backend) { g_clipboard_backend = backend; }

int os_type() { return os_linux; }

}  // namespace rt

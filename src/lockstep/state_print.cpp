/*
 * Builds the line from the plain values, not the quantised ones, matching each vector to its name
 * table by index; text and buffers appear only when present.
 */
#include "input/globals.h"
#include "lockstep/queries.h"
#include "lockstep/state.h"
#include "runtime/buffer.h"
#include "runtime/strings.h"

namespace {

void list(std::string& out, const std::vector<std::string>& names, const dp_type_vector& v) {
    for (size_t i = 0; i < v.size(); ++i) {
        // A control past the end of its name table still prints, with an empty name.
        out += (i < names.size() ? names[i] : std::string()) + ": " + rt::string(v[i]) + ", ";
    }
}

}  // namespace

std::string dp_state_print(const dp_state& s) {
    std::string out = "{ ";
    list(out, g_dp_button_names, s.buttons);
    list(out, g_dp_axis_names, s.axes);
    list(out, g_dp_pos_names, s.positions);
    if (!s.text.empty()) out += "text: \"" + s.text + "\", ";
    if (!s.buffers.empty()) {
        out += "seq: {";
        for (int b : s.buffers) out += dp_printBuffer(b, rt::buffer_get_size(b)) + ", ";
        out += "}, ";
    }
    out += " }";
    return out;
}

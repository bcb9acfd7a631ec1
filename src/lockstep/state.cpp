/*
 * Creates, copies, empties and releases input states, and reads or writes their buttons by control
 * id. The vectors get their widths from the global control counts at creation, so the controls
 * must be defined before the first state is made. A state owns the game buffers listed in it:
 * clearing or destroying it deletes them, while copying leaves them and the text behind.
 */
#include "lockstep/state.h"

#include <algorithm>
#include <string>

#include "input/globals.h"
#include "runtime/buffer.h"

namespace {

void delete_buffers_from_last(std::vector<int>& buffers) {
    while (!buffers.empty()) {
        rt::buffer_delete(buffers.back());
        buffers.pop_back();
    }
}

}  // namespace

dp_state_ref dp_state_create() {
    auto s = std::make_shared<dp_state>();
    dp_state_new(*s);
    return s;
}

// The buffer list is emptied without deleting its buffers, so this suits a record that owns none;
// dp_state_clear is for one in use.
void dp_state_new(dp_state& s) {
    s.buttons = dp_type_vector__new(g_dp_button_count, 0);
    s.axes = dp_type_vector__new(g_dp_axis_count, 0);
    s.positions = dp_type_vector__new(g_dp_pos_count, 0);
    s.netAxes = dp_type_vector__new(g_dp_axis_count, 0);
    s.netPositions = dp_type_vector__new(g_dp_pos_count, 0);
    s.text = "";
    s.buffers.clear();
    s.seed = -1;
    s.destroyed = false;
}

// The vectors keep their widths, so the state can be filled again at once.
void dp_state_clear(dp_state& s) {
    for (dp_type_vector* v : {&s.buttons, &s.axes, &s.positions, &s.netAxes, &s.netPositions}) {
        std::fill(v->begin(), v->end(), 0.0);
    }
    s.text = "";
    delete_buffers_from_last(s.buffers);
    s.seed = -1;
}

dp_state_ref dp_state_clone(const dp_state& src, bool fromWire) {
    dp_state_ref s = dp_state_create();
    dp_state_setTo(*s, src, fromWire);
    return s;
}

// Either the wire values or the plain ones are copied, and the other set is then derived from them
// within dst. Text and buffers are not copied; two states listing the same buffer would both
// delete it.
void dp_state_setTo(dp_state& dst, const dp_state& src, bool fromWire) {
    // Both states were made after every control was defined, so their sizes agree; a
    // mismatch copies what both hold instead of running past either.
    auto copy = [](dp_type_vector& to, const dp_type_vector& from) {
        for (size_t i = std::min(to.size(), from.size()); i-- > 0;) to[i] = from[i];
    };
    copy(dst.buttons, src.buttons);
    if (fromWire) {
        copy(dst.netAxes, src.netAxes);
        copy(dst.netPositions, src.netPositions);
        dp_state_netRead(dst);
    } else {
        copy(dst.axes, src.axes);
        copy(dst.positions, src.positions);
        dp_state_netSet(dst);
    }
    dst.seed = src.seed;
}

void dp_state_destroy(dp_state& s) {
    if (s.destroyed) return;
    s.destroyed = true;
    for (dp_type_vector* v : {&s.buttons, &s.axes, &s.positions, &s.netAxes, &s.netPositions}) {
        // Swapping with an empty temporary gives the memory back, which clear() need not do.
        dp_type_vector().swap(*v);
    }
    std::string().swap(s.text);
    for (int b : s.buffers) rt::buffer_delete(b);
    std::vector<int>().swap(s.buffers);
}

// The map turns an id into a position, which follows the order of definition: with the game's
// setup Jump has id 7 but position 5, and Restart id 5 but position 6. An unknown id, or a
// destroyed state with its empty vector, reads as 0.
double dp_state_get_button(const dp_state& s, double id) {
    const auto it = g_dp_button_map.find(id);
    if (it == g_dp_button_map.end()) return 0;
    const size_t i = static_cast<size_t>(it->second);
    return i < s.buttons.size() ? s.buttons[i] : 0;
}

void dp_state_set_button(dp_state& s, double id, double value) {
    const auto it = g_dp_button_map.find(id);
    if (it == g_dp_button_map.end()) return;
    const size_t i = static_cast<size_t>(it->second);
    if (i < s.buttons.size()) s.buttons[i] = value;
}

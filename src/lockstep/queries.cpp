/*
 * Gives the game and the link layer small operations over the library's globals and the runtime's
 * buffers. The clock and the pause work as a pair through g_dp_timeOffset: dp_sleep adds to it
 * what dp_getTimer subtracts. Uids come from one running counter, g_dp_uid_next.
 */
#include "lockstep/queries.h"

#include "input/trace.h"
#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/real.h"
#include "runtime/strings.h"

double dp_getTimer() {
    return rt::current_time() - g_dp_timeOffset;
}

double dp_get_delay() {
    return g_dp_flow_delay;
}

// A delay of 3 frames at a frame rate of 50 gives 60 ms; the frame rate must be set and nonzero
// first.
double dp_get_delay_ms() {
    return rt::round(g_dp_flow_delay * 1000 / g_dp_framerate);
}

bool dp_get_is_online() {
    return g_dp_net_is_online;
}

bool dp_get_is_playing() {
    return g_dp_flow_is_active;
}

bool dp_get_is_server() {
    return g_dp_net_is_server;
}

double dp_get_players() {
    return static_cast<double>(g_dp_player_list.size());
}

void dp_set_deactivation_mode(double mode) {
    dp_flow_changeDeactivationMode(mode);
}

void dp_set_pause_physics(bool value) {
    g_dp_flow_pausePhysics = value;
}

int dp_makeBuffer(int size) {
    return rt::buffer_create(size, rt::buffer_grow, 1);
}

void dp_freeBuffer(int buffer) {
    rt::buffer_delete(buffer);
}

// Bytes of a longer earlier message stay behind the new one, so senders take the length from the
// buffer's position, not its size.
void dp_message_begin(int buffer, int kind) {
    rt::buffer_seek(buffer, rt::buffer_seek_start, 0);
    rt::buffer_write(buffer, rt::buffer_u8, kind);
}

std::string dp_printBuffer(int buffer, std::optional<double> count, double offset) {
    const int p = rt::buffer_tell(buffer);
    if (!count) count = p;
    std::string out = "[" + rt::string(*count) + "]";
    const int n = static_cast<int>(*count);
    const int from = static_cast<int>(offset);
    for (int i = 0; i < n; ++i) {
        // Peeking never reads outside the storage (it gives 0 there) and leaves the position.
        const int b = static_cast<int>(rt::buffer_peek(buffer, from + i, rt::buffer_u8));
        // Adding 55 turns 10..15 into 'A'..'F' and adding 48 turns 0..9 into digits: byte 60 has
        // hi 3 and lo 12 and prints as "3C".
        const int hi = b >> 4, lo = b & 15;
        out += static_cast<char>(hi > 9 ? 55 + hi : 48 + hi);
        out += static_cast<char>(lo > 9 ? 55 + lo : 48 + lo);
        out += ' ';
    }
    return out;
}

void dp_trace(const std::string& value) {
    trace(value);
}

std::string dp_type__BufferReaderPlus_BufferReaderPlus_Impl__readURL(int buffer) {
    return rt::buffer_read_string(buffer);
}

void dp_sleep(double ms) {
    if (!(ms > 0)) return;  // a negative pause would move the library's clock forward
    rt::wait_ms(ms);
    // The requested length is added, not a measured one, so any overrun of the wait still shows on
    // the timer.
    g_dp_timeOffset += ms;
}

double dp_uid_create() {
    const double uid = g_dp_uid_next;
    // The sum is made in double, so passing the largest 32-bit integer is detected without
    // overflow.
    g_dp_uid_next = uid + 1 > 2147483647 ? 1 : uid + 1;
    return uid;
}

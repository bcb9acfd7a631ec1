// A peer's input state in its wire form: the reader takes it or refuses it, never reading past
// the bytes; a state it takes, written again, reads back the same.
#include <cstdlib>

#include "lockstep/globals.h"
#include "lockstep/state.h"
#include "peer_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = fuzzpeer::start();
    (void)started;
    if (size < 1) return 0;
    // The first byte chooses whether states carry the check value, as the match rules would.
    g_dp_flow_detect_desyncs = data[0] & 1;
    const int in = fuzzpeer::buffer_of(data + 1, size - 1);
    const dp_state_ref s = dp_state_create();
    if (dp_state_read(*s, in)) {
        const int out = rt::buffer_create(64, rt::buffer_grow, 1);
        dp_state_write(*s, out);
        const int written = rt::buffer_tell(out);
        rt::buffer_seek(out, rt::buffer_seek_start, 0);
        const dp_state_ref back = dp_state_create();
        if (!dp_state_read(*back, out, written)) std::abort();
        if (back->buttons != s->buttons || back->netAxes != s->netAxes || back->netPositions != s->netPositions ||
            back->text != s->text || back->seed != s->seed || back->buffers.size() != s->buffers.size()) {
            std::abort();
        }
        dp_state_destroy(*back);
        rt::buffer_delete(out);
    }
    dp_state_destroy(*s);
    rt::buffer_delete(in);
    return 0;
}

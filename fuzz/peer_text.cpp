// Texts that come from other machines (chat lines, player names) drawn as the game draws them:
// through the chat log, wrapped and unwrapped, in every font, at places on and off the
// picture, into the real canvas. Whatever the bytes (broken UTF-8, line marks, characters no
// font has), drawing never crashes or touches memory it does not own.
//
// Byte 0 picks the font and the place; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hud/chat.h"
#include "hud/text.h"
#include "input/globals.h"
#include "lockstep/globals.h"
#include "runtime/debug.h"
#include "runtime/draw.h"
#include "runtime/graphics_assets.h"

namespace {

bool start() {
    rt::debug_set_trace_file("/dev/null");
    rt::renderer_set_rasterize(true);
    if (!rt::assets_load_graphics().empty()) std::abort();
    scrChatInit();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = start();
    (void)ready;
    if (size < 1) return 0;
    const int pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const double x = (pick & 0x30) == 0x30 ? -200 : (pick & 0x30) * 4;
    const double y = (pick & 0xC0) == 0xC0 ? 300 : (pick & 0xC0) / 2;

    rt::draw_reset_state();
    draw_set_text(pick & 3);
    rt::draw_text(x, y, text);
    rt::draw_text_ext(x, y, text, -1, (pick & 4) ? 1 : 120);
    rt::string_width_ext(text, -1, (pick & 8) ? 0 : 200);
    draw_text_shadow(x, y, text, 1);
    draw_reset_text();

    // A chat line as a peer's name and text make it, shown while typing and not.
    g_dp_current_time = 0;
    scrChatAdd(text + ":" + text);
    g_dp_keyboard_is_enabled = (pick & 1) ? 1 : 0;
    scrChatDraw(2, 158, 200);
    g_dp_keyboard_is_enabled = 1;
    return 0;
}

/*
 * Keeps the chat log as a fixed array, newest line first, and draws it as boxed text stacked
 * upward from a given y. scrChatAdd stamps a line with its expiry, and scrChatDraw works out
 * visibility and fading from that stamp, so expired lines need no removal. Both use
 * g_dp_current_time, so lifetime and fade follow one clock.
 */
#include "hud/chat.h"

#include "hud/text.h"
#include "input/globals.h"
#include "lockstep/globals.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

constexpr int chat_font = 2;

void box_and_text(double x, double y, const std::string& shown, const std::string& measured,
                  double width, double box_alpha, double text_alpha) {
    const int w = rt::string_width_ext(measured, -1, width);
    const int h = rt::string_height_ext(measured, -1, width);
    rt::draw_set_colour(rt::c_black);
    rt::draw_set_alpha(box_alpha);
    rt::draw_rectangle(x - 1, y - 1, x + w - 1, y + h, false);
    rt::draw_set_colour(rt::c_white);
    rt::draw_set_alpha(text_alpha);
    rt::draw_text_ext(x, y, shown, -1, width);
}

}  // namespace

void scrChatInit() {
    scrChatClear();
}

void scrChatClear() {
    g_chat_grid.fill(chat_row{});
}

void scrChatAdd(const std::string& text, double extra_seconds, double colour) {
    // Copies from the oldest row down, so that a row is moved on before its newer neighbour
    // overwrites it.
    for (int r = chat_rows - 1; r >= 1; --r) g_chat_grid[r] = g_chat_grid[r - 1];
    g_chat_grid[0] = {g_dp_current_time + 7000 + rt::round(extra_seconds * 1000), text,
                      rt::floor(colour)};
}

void scrChatDraw(double x, double y, double width) {
    // The keyboard is off exactly while the local player types a chat line.
    const bool typing = !(g_dp_keyboard_is_enabled > 0.5);
    draw_set_text(chat_font);
    y -= rt::string_height("Q");
    if (typing) {
        // A typed "#" shows as itself, not as a line break.
        const std::string s = rt::string_replace_all(rt::keyboard_string(), "#", "\\#");
        const std::string s2 = s + "\xC2\xB6";  // the caret mark
        const bool caret = rt::fmod(g_dp_current_time, 1400) < 700;
        // Measured with the caret even while it is hidden, so the box keeps its size through the
        // blink.
        box_and_text(x, y, caret ? s2 : s, s2, width, 0.7, 1);
    }
    for (const chat_row& row : g_chat_grid) {
        const double remaining = row.expiry - g_dp_current_time;
        // Skipped before y moves, so an expired row leaves no gap.
        if (!(remaining > 0) && !typing) continue;
        // With 500 ms left a is 0.5: the text is drawn at 0.5 and its box at 0.175, so the box
        // fades faster.
        const double a = typing ? 1 : rt::clamp(remaining / 1000, 0, 1);
        const int h = rt::string_height_ext(row.text, -1, width);
        y -= h + 2;
        if (row.text.empty()) continue;
        box_and_text(x, y, row.text, row.text, width, a * a * 0.7, a);
    }
    draw_set_color_alpha(rt::c_white, 1);
    draw_reset_text();
}

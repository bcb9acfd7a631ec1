// The chat log: the ten most recent lines (players' chat, departures, the desync notice) shown
// in the bottom-left corner over everything else. A line lives 7000 ms of lock-step time and
// fades out over its last second; while the local player types, the whole log shows at full
// strength above the line being typed.
#pragma once

#include <array>
#include <string>

struct chat_row {
    double expiry = -10000;  // on the lock-step clock g_dp_current_time, in ms
    std::string text;
    double colour = 0;  // kept, not drawn
};
constexpr int chat_rows = 10;

// Row 0 is the newest line.
inline std::array<chat_row, chat_rows> g_chat_grid{};

void scrChatInit();
void scrChatClear();
// Adds a line as row 0; the oldest is pushed out. It expires 7000 ms plus the extra seconds
// after the current lock-step time.
void scrChatAdd(const std::string& text, double extra_seconds = 0, double colour = 0);
// The input line while typing (its top one line above y), then the visible lines upward.
void scrChatDraw(double x, double y, double width);

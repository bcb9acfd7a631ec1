// The library's small public operations: what the game asks of its state, two setters,
// buffers for the link layer, the trace dump of a buffer, a pause, and player uids.
#pragma once

#include <optional>
#include <string>

double dp_getTimer();  // the library's relative time in ms
double dp_get_delay();
double dp_get_delay_ms();  // the input delay in ms, rounded halves to even
bool dp_get_is_online();
bool dp_get_is_playing();
bool dp_get_is_server();
double dp_get_players();  // number of lobby slots, empty ones included
void dp_set_deactivation_mode(double mode);
void dp_set_pause_physics(bool value);

int dp_makeBuffer(int size);  // growing, alignment 1
void dp_freeBuffer(int buffer);
// Starts a message as every message writer does: rewinds the buffer (mostly the shared
// g_dp_out) and writes the message's kind byte; the message's fields follow.
void dp_message_begin(int buffer, int kind);

// "[count]" and then every byte as two upper-case hex digits and a blank. Without a count,
// the bytes written so far (the buffer's position) from the offset. The position is kept.
std::string dp_printBuffer(int buffer, std::optional<double> count = std::nullopt,
                           double offset = 0);
void dp_trace(const std::string& value);
// The zero-terminated text at the buffer's position; the position moves past its zero.
std::string dp_type__BufferReaderPlus_BufferReaderPlus_Impl__readURL(int buffer);

// Waits ms milliseconds and hides them from the library's clock.
void dp_sleep(double ms);
// The next player uid: 1 up to 2147483647, then 1 again.
double dp_uid_create();

// Time: a monotonic clock in milliseconds since start, or a virtual one that advances by
// exactly one step's time per step so that a run is reproducible bit for bit.
#pragma once

#include <cstdint>
#include <functional>

namespace rt {

double current_time();  // milliseconds since start, read live (whole ms on the real clock)
// Days since 1899-12-30, as a real; follows the same clock.
double date_current_datetime();
double date_get_year(double dt);
double date_get_month(double dt);
double date_get_day(double dt);
double date_get_hour(double dt);
double date_get_minute(double dt);
double date_get_second(double dt);

// Busy-waits of the game call this: a real wait, or on the virtual clock a jump of ms. A
// real wait keeps the window alive: it calls the wait pump (when one is set) every few ms.
void wait_ms(double ms);
// What a real wait calls to keep the window answering (the frame loop sets its backend's
// event pump); null for none.
void clock_set_wait_pump(std::function<void()> pump);

// The frame loop's side.
void clock_use_virtual(bool on);      // the virtual clock starts at 0 ms on a fixed date
bool clock_is_virtual();
void clock_step(double room_speed);   // at the start of each step: virtual time += 1000 / speed
void clock_reset();                   // the real clock counts from now; the virtual from 0

}  // namespace rt

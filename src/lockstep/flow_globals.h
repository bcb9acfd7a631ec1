// The frame flow's own state beside the library globals (globals.h): the pacing counters and
// the instance that drives the library. dp_flow_globals_reset gives them their start values;
// dp_init calls it, so a restarted game starts clean.
#pragma once

#include "runtime/instance.h"

// Room steps since the last frame advance, plus the steps the catch-up added.
inline double g_dp_flow_f_wait = 0;
// The library clock (ms) at the last frame advance or pacing reset.
inline double g_dp_flow_f_wait_time = 0;
// Whole milliseconds the last catch-up left over: 0 <= value < one room step.
inline double g_dp_flow_f_wait_deficit = 0;

// Id of the host object, the one instance a freeze leaves running: the library steps inside
// its events, so it must keep stepping while the game stands still. Recorded by
// dp_event_create; noone until then (a freeze then spares nothing).
inline int g_dp_flow_host = rt::noone;

void dp_flow_globals_reset();

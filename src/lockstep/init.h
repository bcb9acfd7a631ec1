// Library start-up. dp_init makes the type descriptors, the socket adapter and the two shared
// buffers, gives every library global its default, empties the control families and runs the
// modules' start-up (dp_init_func), which ends by setting the comparison epsilon to 0.00001.
// Until it has run no other library operation may be used. The network layer's own start-up
// (its lists, the hub's entries) is dp_net_install's.
#pragma once

void dp_init();
void dp_init_func();
// The library's debug switches at their defaults (run by dp_init, before the game's own).
void dp_debug_init();

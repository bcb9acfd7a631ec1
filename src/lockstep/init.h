// Library start-up. dp_init makes the type descriptors, the socket adapter and the two shared
// buffers, gives every library global its default, empties the control families and runs the
// modules' start-up (dp_init_func), which ends by setting the comparison epsilon to 0.00001.
// Until it has run no other library operation may be used.
#pragma once

void dp_init();
void dp_init_func();

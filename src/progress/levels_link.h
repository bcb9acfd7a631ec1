// The progress services the level runs use, installed into their hooks.
#pragma once

// Call once at start-up, after levels_install.
void progress_levels_install();

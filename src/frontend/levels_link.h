// The text helpers the level runs draw with, installed into their hooks.
#pragma once

// Call once at start-up, after levels_install.
void frontend_levels_install();

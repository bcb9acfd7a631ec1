// The profile and progress's part of the program's start: call once, after frontend_install.
#pragma once

// Installs the profile's reads and writes into the game's hooks.
void progress_install();

// The progress's part of the program's start: call once, after levels_install.
#pragma once

// Registers the challenge rooms' controllers, the challenge select screen and the tutorial's
// objects (over the plain stand-ins the levels registered under the same objects).
void progress_install();

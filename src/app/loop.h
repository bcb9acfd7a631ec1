// The frame loop: one world step per frame, paced at room_speed steps per second.
#pragma once

#include "app/options.h"
#include "runtime/backend.h"

namespace app {

// Enters the first room and runs steps until the game ends; returns the exit status.
int run(const Options& options, rt::Backend& backend);

}  // namespace app

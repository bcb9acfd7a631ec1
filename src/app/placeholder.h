// Until the game's start-up exists, room 0 holds this object, so the program starts, steps
// and ends cleanly. The game replaces both.
#pragma once

namespace app {

void register_placeholder();

}  // namespace app

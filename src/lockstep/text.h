// The chat text channel: a text rides inside the sending player's next input state and is
// read on every machine in the frame in which that state is played. Sending belongs to the
// network layer (dp_text_send, net/lobby_online.h), since a text may also go out at once.
#pragma once

#include <string>

// The text of the slot's current state; "" for an empty slot or a frame without text.
std::string dp_text_get(double slot);

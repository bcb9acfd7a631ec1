// The chat text channel: a text rides inside the sending player's next input state and is
// read on every machine in the frame in which that state is played.
#pragma once

#include <optional>
#include <string>

// Queues the text on a local player (default: this machine's first); false for an empty slot
// or a remote player. The text is cut as a state carries it (dp_state_text_cut).
bool dp_text_send(const std::string& text, std::optional<double> slot = std::nullopt);
// The text of the slot's current state; "" for an empty slot or a frame without text.
std::string dp_text_get(double slot);

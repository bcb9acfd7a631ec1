/*
 * Copies the text out, so the result outlives the player's state.
 */
#include "lockstep/text.h"

#include "lockstep/player.h"

std::string dp_text_get(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p || !p->currentState) return "";
    return p->currentState->text;
}

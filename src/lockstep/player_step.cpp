// One lock-step frame of one player. A local player's fresh poll becomes the state every peer
// will decode, carrying the waiting game buffers and one waiting chat text; then every
// player's played states turn over by one. With the queue pre-filled with the input delay's
// worth of empty states, a state polled in frame f is played in frame f + delay everywhere.
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "runtime/real.h"

void dp_player_next(dp_player& p, int slot) {
    if (rt::eq(p.uid, g_dp_local_uid)) {
        dp_state_setTo(*p.polledPrevious, *p.polled, false);
        dp_state_poll(*p.polled, p.inputScheme, slot);
        p.polled->seed = g_dp_flow_currentSeed;
        // The local machine plays the values decoded from the wire form, exactly as its peers.
        const dp_state_ref out = dp_state_clone(*p.polled, true);
        // Newest first: the buffers leave the queue from its end.
        while (!p.bufferQueue.empty()) {
            out->buffers.push_back(p.bufferQueue.back());
            p.bufferQueue.pop_back();
        }
        // One chat text per player and frame; the others wait their turn in order.
        if (!p.textQueue.empty()) {
            out->text = p.textQueue.front();
            p.textQueue.pop_front();
        }
        p.stateQueue.push_back(out);
    }
    if (p.previousState) dp_state_destroy(*p.previousState);
    p.previousState = p.currentState;
    if (p.stateQueue.empty()) {
        p.currentState = nullptr;
    } else {
        p.currentState = p.stateQueue.front();
        p.stateQueue.pop_front();
    }
}

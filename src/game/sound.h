// Sound effects and music. Every effect goes through scrSound, which applies the controller's
// sound volume; music through scrMusic, which keeps exactly one track looping at the music
// volume (full volume is a gain of 0.2).
#pragma once

// Plays one effect once, at gain `UberCont.sounds` (its own gain at full volume); nothing at
// volume 0.
void scrSound(int sound);
// Stops the music playing now and loops the track at `UberCont.music` x 0.2; the same track
// starts over. A track that does not exist leaves no music playing. Nothing without a
// controller.
void scrMusic(int sound);

// Room creation code that starts each room's music, by the names the room files give.
void sound_register_room_music();

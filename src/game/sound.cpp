/*
 * Starts voices and then sets their gain from the controller's volumes. Effects are not tracked
 * once started, while the music voice is kept in `music_ref` so the next scrMusic call can stop
 * it.
 */
#include "game/sound.h"

#include "game/sound_ids.h"
#include "game/uber_cont.h"
#include "runtime/audio.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

void scrSound(int sound) {
    const double v = rt::field<UberCont>(&UberCont::sounds);
    if (!rt::gt(v, 0)) return;
    const int voice = rt::audio_play_sound(sound, 0, false);
    if (voice >= 0 && rt::lt(v, 1)) rt::audio_sound_gain(voice, v, 0);
}

void scrMusic(int sound) {
    UberCont* c = rt::first<UberCont>();
    if (!c) return;
    // Stopping comes before the existence check, so an unknown track still ends the old one and
    // leaves `music_ref` empty.
    if (c->music_ref) {
        rt::audio_stop_sound(*c->music_ref);
        c->music_ref.reset();
    }
    if (!rt::sound_exists(sound)) return;
    const int voice = rt::audio_play_sound(sound, 10, true);
    if (voice < 0) return;
    c->music_ref = voice;
    // A volume of 0.5 gives gain 0.1; at 0 the track still loops, silently.
    rt::audio_sound_gain(voice, c->music * 0.2, 0);
}

void sound_register_room_music() {
    rt::room_code_register("music_level0", [] { scrMusic(snd_music_level0); });
    rt::room_code_register("music_level1", [] { scrMusic(snd_music_level1); });
    rt::room_code_register("music_level2", [] { scrMusic(snd_music_level2); });
    rt::room_code_register("music_level3", [] { scrMusic(snd_music_level3); });
    rt::room_code_register("music_menu", [] { scrMusic(snd_music_menu); });
}

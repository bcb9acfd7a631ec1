/*
 * Connects the game to the runtime and the lock-step library: network, sounds, objects, room
 * music, then the handlers and the restart hook. It creates no instances itself, so it has to run
 * before the first one is made.
 */
#include "game/install.h"

#include "game/callbacks.h"
#include "game/globals.h"
#include "game/host.h"
#include "game/markers.h"
#include "game/multiplay.h"
#include "game/object_ids.h"
#include "game/player_register.h"
#include "game/scaler.h"
#include "game/sound.h"
#include "game/start.h"
#include "game/uber_cont.h"
#include "net/net.h"
#include "runtime/audio.h"
#include "runtime/object.h"
#include "runtime/world.h"

namespace {

void register_objects() {
    rt::object_register<UberCont>({.index = obj_UberCont, .name = "UberCont", .persistent = true});
    rt::object_register<objStart>({.index = obj_objStart, .name = "objStart"});
    rt::object_register<obj_dp>({.index = obj_obj_dp, .name = "obj_dp", .persistent = true});
    rt::object_register<MULTIPLAY>(
        {.index = obj_MULTIPLAY, .name = "MULTIPLAY", .persistent = true, .depth = -2});
    rt::object_register<JAPANESE>({.index = obj_JAPANESE, .name = "JAPANESE"});
    rt::object_register<Scaler>({.index = obj_Scaler, .name = "Scaler"});
    markers_register();
    players_register();
}

void register_room_code() {
    sound_register_room_music();
}

}  // namespace

void game_install() {
    dp_net_install();
    rt::audio_load_assets();
    register_objects();
    register_room_code();
    // obj_dp's Create passes these handlers to dp_setup(), so they must be filled in before that
    // instance exists.
    g_dp_game_handlers = game_handlers();
    // This only registers the reset; on the first start the initialisers in globals.h supply the
    // values.
    rt::on_game_restart(game_globals_reset);
}

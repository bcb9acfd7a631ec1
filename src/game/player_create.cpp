// A Player's record: its creation and the run record it makes when its room starts.
#include "game/backcont.h"
#include "game/effects.h"
#include "game/globals.h"
#include "game/profile.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/uber_cont.h"
#include "lockstep/queries.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

void Player::scrPlayercreate() {
    // The order below fixes the order of the shared generator's draws.
    dp_index = 0;
    right = rt::choose({1, -1});
    mycol = 16777215;
    mycrates = 0;
    mydeaths = 0;
    mykills = 0;
    my_health = 4;
    my_health_max = 4;
    won = 0;
    shield = 25;
    image_speed = 0.2;
    wep = g_conf_startwep;
    lastwep = g_conf_startwep;
    const bool tutorial = rt::instance_exists(obj_TutSpawner);
    if (tutorial) wep = 0;
    gunimg = 0;
    scrWeps(*this);
    can_shoot = 1;
    safediscs = 0;
    ground_t = 0;
    can_jump = 1;
    scrChars(*this);

    // The character. Offline it follows this machine's record: a character just unlocked is
    // worn once, and a selected one wins. In an online match that record differs from machine
    // to machine, while the set-up that later dresses the Player compares its character with
    // the others' (and may draw again because of it); so there the first choice reads only
    // what every machine shares. Either way it costs exactly one draw.
    UberCont* uc = rt::first<UberCont>();
    const bool online = dp_get_is_online();
    if (online) {
        skin = scrGenCharacterShared();
    } else {
        skin = scrGenCharacter();
        if (uc && rt::ne(uc->newchar, 0)) {
            skin = uc->newchar;
            uc->newchar = 0;
        }
    }
    if (tutorial) skin = 1;
    if (!online && uc && rt::gt(uc->char_, 0)) skin = uc->char_;
    scrPlayerSetSkin(skin);
    if (uc) uc->skin = skin;
    nextwep_in = g_conf_nextwep_other;
}

void Player::on_create() {
    scrPlayercreate();
    if (!dp_get_is_online()) {
        if (UberCont* uc = rt::first<UberCont>()) {
            uc->plays.add(uc->lastlevel, 1);
            scrGameSaveInt("level" + rt::string(uc->lastlevel), "plays",
                           uc->plays.get(uc->lastlevel));
        }
    }
    for (int i = 0; i < 5; ++i) {
        Smoke* s = smoke_at(x, y);
        const double dir = rt::random(360);
        const double spd = rt::random(1) + 1;
        if (s) s->motion_add(dir, spd);
    }
}

void Player::on_room_start() {
    rt::create<BackCont>(x, y);
}

void Player::scrPlayerSetSkin(double c) {
    if (!character_valid(c)) c = 1;
    const auto k = static_cast<std::size_t>(c);
    skin = c;
    myidle = idle[k];
    mywalk = walk[k];
    myjump = jump[k];
    mywin = win[k];
    sprite_index = static_cast<int>(myidle);
}

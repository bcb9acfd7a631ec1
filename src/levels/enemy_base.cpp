// What every enemy kind shares: its set-up and ambush placement, the anger rule of the fire
// pit, the kill zone, its death and its picture.
#include "game/backcont.h"
#include "game/effects.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/uber_cont.h"
#include "levels/crates.h"
#include "levels/enemies.h"
#include "levels/placement.h"
#include "levels/tut_spawner.h"
#include "runtime/draw.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

void enemy_ambush(rt::Instance& self) {
    const auto draw = [&self] {
        self.x = rt::round(rt::random(rt::room_width()));
        self.y = rt::round(rt::random(rt::room_height()));
    };
    // The distance first; the spot is tested only when the distance passes.
    const auto fits = [&self] {
        return rt::gt(self.distance_to_object(obj_Player), 50) && self.place_free(self.x, self.y);
    };
    const auto loose = [&self] { return self.place_free(self.x, self.y); };
    place_bounded(self, draw, fits, loose,
                  {0, 0, static_cast<double>(rt::room_width()),
                   static_cast<double>(rt::room_height())});
    smoke_burst(self.x, self.y);
}

void EnemyBase::setup() {
    const EnemyKind& k = kind();
    mycol = 16777215;
    image_speed = k.image_speed;
    my_health = k.health;
    death = 0;
    angry = 0;
    if (rt::eq(rt::field<UberCont>(&UberCont::ambush), 1)) enemy_ambush(*this);
}

void EnemyBase::dying() {
    if (rt::eq(death, 1)) {
        instance_destroy();
        return;
    }
    // Flagged now, destroyed in the next Step: for that one step it harms nobody.
    if (!rt::gt(my_health, 0.5)) death = 1;
}

void EnemyBase::on_outside_room() {
    const EnemyKind& k = kind();
    action_wrap(false, true);
    right = rt::choose({1, -1});
    if (k.tells_tutor && rt::instance_exists(obj_TutSpawner)) {
        rt::field_set<TutSpawner>(&TutSpawner::angry, rt::eq(angry, 0) ? 1.0 : 2.0);
    }
    if (rt::eq(angry, 0)) scrSound(snd_angry);
    angry = 1;
    sprite_index = k.angry_walk;
    if (k.angry_image_speed) image_speed = *k.angry_image_speed;
}

void EnemyBase::collide_killzone(EnemyKillZone&) {
    instance_destroy();
}

void EnemyBase::on_destroy() {
    const EnemyKind& k = kind();
    if (ZCorpse* c = rt::create<ZCorpse>(x, y)) {
        c->sprite_index = sprite_index;
        c->image_index = image_index;
        c->image_xscale = right;
        // Thrown up and away from the first player, to a random side without one.
        if (const Player* p = rt::first<Player>()) {
            c->hspeed = rt::lt(p->x, c->x) ? 2 : -2;
        } else {
            c->hspeed = rt::choose({2, -2});
        }
        c->vspeed = -2 - rt::random(0.1);
        const double spread = 0.9 + rt::random(0.2);
        c->hspeed = c->hspeed * spread;
    }
    if (UberCont* uc = rt::first<UberCont>()) {
        uc->kills += 1;
        uc->kill.add(rt::eq(angry, 0) ? k.kill : k.kill + 3, 1);
    }
    scrSound(k.death_sound);
}

void EnemyBase::on_draw() {
    rt::draw_sprite_ext(sprite_index, image_index, x, y, right, 1, 0, static_cast<int>(mycol), 1);
}

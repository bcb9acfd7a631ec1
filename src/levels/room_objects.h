// The event-less objects the level rooms are built of:
//   `ScrollMarker`: while one exists the view follows the first `Player` vertically.
//   `CrateBlocker`: a place a new crate may not take (over the fire pit, for one).
//   `EnemyKillZone`: enemies that touch it are destroyed (and counted as killed).
//   The wall tiles of the level rooms: kinds of `SolidWall` that differ only in their look, so
//   everything that stands on, bumps into or bounces off `SolidWall` treats them alike.
#pragma once

#include "game/walls.h"
#include "runtime/instance.h"

class ScrollMarker : public rt::Instance {};
class CrateBlocker : public rt::Instance {};
class EnemyKillZone : public rt::Instance {};

class YardWall : public SolidWall {};
class SiloWall : public SolidWall {};
class TempleWall : public SolidWall {};
class PitWall : public SolidWall {};

void room_objects_register();

// Questions about the slot table. Every query names the player by slot index (truncated
// toward zero); an empty slot or an index outside the table is never an error but has a fixed
// answer: counts skip it, a find gives -1, a getter 0, "" or null, a test false, a setter
// false. The questions that need the links (trip times) and the alias setter, which tells the
// peers, belong to the network layer.
#pragma once

#include <memory>
#include <string>

#include "lockstep/player.h"

struct dp__Player_ActivePlayerIterator;

double dp_player_count_total();
double dp_player_count_active();
double dp_player_count_local();
double dp_player_count_remote();
double dp_player_count_uid(double uid);
double dp_player_count_viewed();  // outside a match: the local players

// The slot of the (k+1)-th player of the kind, or -1.
double dp_player_find_active(double k = 0);
double dp_player_find_local(double k = 0);
double dp_player_find_remote(double k = 0);
double dp_player_find_viewed(double k = 0);  // outside a match: 0 for k 0, else -1

double dp_player_get_uid(double slot);
std::string dp_player_get_alias(double slot);
std::shared_ptr<dp_scheme> dp_player_get_scheme(double slot);
double dp_player_get_seed(double slot);
dp_state_ref dp_player_get_state(double slot, double i);  // 0 = next to be played
double dp_player_get_state_count(double slot);
bool dp_player_is_active(double slot);
bool dp_player_is_empty(double slot);
bool dp_player_is_local(double slot);
bool dp_player_is_remote(double slot);
bool dp_player_is_viewed(double slot);
double dp_player_get_isLocal(const dp_player& player);
double dp_player_get_isRemote(const dp_player& player);
std::shared_ptr<dp__Player_ActivePlayerIterator> dp_player_get_activePlayers();

// True when the scheme was stored: local players only.
bool dp_player_set_scheme(double slot, const std::shared_ptr<dp_scheme>& scheme);

// The match life cycle: from idle to a lobby (host or join), from a lobby to a running match,
// and back to idle. Single and local play are a lobby without a socket, started at once.
#pragma once

#include <string>

// Opens a lobby on this machine; a port of 0 or more also opens a listening socket, and a
// port that cannot be opened gives false with the library left idle.
bool dp_host(double port, const std::string& password = "");
// Makes this machine the host of a new lobby: server role, delay 3, uid 1, its player in
// slot 0, the default slot count, the lobby opened.
void dp___hostConf();
// Connects to another machine's lobby; true when the attempt started.
bool dp_join(const std::string& address, double port, const std::string& password = "");
// Starts the match: at once when every player is local; online the host sends the start
// request. False when this machine may not start it.
bool dp_start();
// The host ends the match everywhere; false on a client or outside a match.
bool dp_flow_close();
// Everything back to idle: no players, no links, no running flow. Harmless when idle.
void dp_reset();
// This machine's session ends under it (its host left, or went silent): the game's error
// callback hears why while a match may still be running, then the lobby closes and a match
// under way ends here too, its game woken if it stood waiting for inputs.
void dp_session_end(const std::string& key, const std::string& url, double port);
// dp_reset, after reloading the player's profile when the match was online.
void dp_reset_wrap(void (*reload_profile)() = nullptr);

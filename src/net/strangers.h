// What a machine with no link of ours may make this one do: a datagram from an address no
// link knows opens a link only when it asks to join (or probes how full the lobby is) or
// answers our own probe; anything else is refused before any record is made for it, and
// join requests come at a bounded rate, from one address and from all together. Refusals are
// only counted in the trace, the count written at most once a second (net/sender_lines.h).
#pragma once

#include <string>

// True when the datagram (the buffer's position on, `size` bytes) from url:port, which no
// link knows, is refused; the buffer's position is left where it was.
bool dp_net_stranger_refused(const std::string& url, double port, int buffer, int size);
// Forgets the rates.
void dp_net_strangers_reset();

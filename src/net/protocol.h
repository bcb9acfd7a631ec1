// The peer protocol's messages: every message a machine of a match sends another inside a
// reliable frame, by its code byte, with the writers that compose them and a reader that
// checks every field against the bytes the message really holds.
//
// A message is its code byte and then its fields, packed, little-endian, no length of its
// own: the frame around it gives the length. Strings are their bytes and one 0 byte.
#pragma once

#include <string>

#include "net/codec.h"
#include "net/messages.h"

// A survivor's report that a machine went silent during a match, and the server's verdict:
// the frame from which every machine plays on without it, with the inputs it sent that some
// survivor may lack. Ours, beside the catalogue: a crashed machine sends no leaving notice.
inline constexpr int msg_peer_silent = 247;
inline constexpr int msg_peer_gone = 248;

// The longest player name taken from another machine, in characters. Names are short (the
// name entry takes twelve letters and digits); a peer's name of a megabyte, laid out in the
// lobby every frame and in the chat at each line of its player, would hold up every frame.
inline constexpr int dp_alias_max = 32;

// Reads one received message field by field, never past `end`: a field that does not fit
// reads as 0 (or "") and marks the reader failed, and a failed reader reads nothing more, so
// a handler checks ok() once before it acts on what it read.
class dp_msg_reader {
  public:
    // From the buffer's position up to `end` (the buffer's size when negative or beyond it).
    dp_msg_reader(int buffer, int end = -1);

    double u8();
    double u16();
    double s32();
    double u32();
    bool boolean();
    // Up to the 0 byte; a string without its 0 byte before the end fails.
    std::string string();
    // A player's name: a string, of which only the first dp_alias_max characters are kept.
    std::string alias();
    // Skips n bytes, failing when fewer are left.
    bool skip(double n);

    int buffer() const { return buffer_; }
    int position() const;
    int left() const;
    bool ok() const { return ok_; }
    int end() const { return end_; }

  private:
    double number(int type);

    int buffer_;
    int end_;
    bool ok_ = true;
};

// The error codes of a refusal (msg_error) and the keys the game's error callback gets.
enum dp_net_error : int {
    dp_error_game_mismatch = 230,
    dp_error_version_mismatch = 231,
    dp_error_password_mismatch = 232,
    dp_error_auth_failure = 233,
    dp_error_server_full = 234,
    dp_error_game_in_progress = 235,
    dp_error_dropped_by_host = 236,
};
// "game_mismatch" ... "dropped_by_host"; "error_" and the code for any other.
std::string dp_net_error_key(double code);

// --- Writers beside the codec's core (net/codec.h): each rewinds the buffer, writes the code
// and the fields, and leaves the position at the message's end, ready to send. ---
void dp_net_packet__slot_occupy(int buffer, double slot);
void dp_net_packet__probe_reply(int buffer, double occupied, double total);
void dp_net_packet__peer_announce(int buffer, double uid, const std::string& url, double port,
                                  const std::string& alias, bool starts_exchange);
void dp_net_packet__rtt_trigger(int buffer, double uid);
void dp_net_packet__error(int buffer, double code);
void dp_net_packet__auth_ok(int buffer, double server_uid, double uid);
void dp_net_packet__start(int buffer, double wait_ms, double seed);
// A slot below 0 goes out as 255.
void dp_net_packet__chat(int buffer, double slot, const std::string& text);
// The header and `size` bytes of `data` from its offset 0.
void dp_net_packet__buffer(int buffer, double slot, int data, int size);
// The code byte alone (start request and its echo, flow end, hello).
void dp_net_packet__code(int buffer, int code);

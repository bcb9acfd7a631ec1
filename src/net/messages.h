// Every message of the wire in one place: the link layer's datagrams (the first byte of each
// datagram), and the protocol messages that travel inside data frames (the first byte of a
// frame's payload), with the size of those whose size is fixed. Layouts: little-endian; a
// string is its bytes and one 0 byte.
#pragma once

// --- Datagrams of the link layer ---
inline constexpr int msg_data = 171;         // u8, u32 seq, u32 length word, u16 crc16, n bytes, s32 crc32
inline constexpr int msg_resend_from = 172;  // u8, u32 seq
inline constexpr int msg_ack = 173;          // u8, u32 seq
inline constexpr int msg_resend = 174;       // u8, u32 first seq, u32 count
inline constexpr int msg_holepunch = 181;    // u8
inline constexpr int msg_udp_hi = 211;       // u8
inline constexpr int msg_udp_hi2 = 212;      // u8

inline constexpr int msg_resend_from_size = 5;
inline constexpr int msg_ack_size = 5;
inline constexpr int msg_resend_size = 9;
inline constexpr int msg_holepunch_size = 1;
inline constexpr int msg_udp_hi_size = 1;

// A data frame: the header before the payload and the check after it.
inline constexpr int msg_data_header_size = 11;  // code, sequence, length word, header check
inline constexpr int msg_data_check_size = 4;
inline constexpr int msg_data_overhead = msg_data_header_size + msg_data_check_size;  // 15
inline constexpr unsigned msg_data_continues = 0x80000000u;  // length word: more frames follow

// --- Protocol messages inside frames ---
inline constexpr int msg_state = 42;
inline constexpr int msg_slot_occupy = 200;
inline constexpr int msg_slot_release = 201;
inline constexpr int msg_slot_update = 202;
inline constexpr int msg_slot_count = 203;
inline constexpr int msg_slot_alias = 204;
inline constexpr int msg_probe_reply = 209;
inline constexpr int msg_peer_announce = 210;
inline constexpr int msg_rtt_request = 214;
inline constexpr int msg_rtt_trigger = 215;
inline constexpr int msg_peer_wait = 220;
inline constexpr int msg_peer_port = 221;
inline constexpr int msg_peer_connect = 222;
inline constexpr int msg_error = 229;
inline constexpr int msg_auth = 240;
inline constexpr int msg_auth_ok = 241;
inline constexpr int msg_rtt = 242;
inline constexpr int msg_leaving = 244;
inline constexpr int msg_player_left = 245;
inline constexpr int msg_flow_end = 246;
inline constexpr int msg_start_request = 250;
inline constexpr int msg_start = 251;
inline constexpr int msg_delay_change = 252;
inline constexpr int msg_chat = 253;
inline constexpr int msg_buffer = 254;

// Sizes of the protocol messages whose size is fixed, code byte included.
inline constexpr int msg_flow_end_size = 1;
inline constexpr int msg_start_request_size = 1;
inline constexpr int msg_slot_occupy_size = 2;
inline constexpr int msg_slot_release_size = 2;
inline constexpr int msg_slot_count_size = 2;
inline constexpr int msg_delay_change_size = 2;
inline constexpr int msg_error_size = 2;
inline constexpr int msg_probe_reply_size = 3;
inline constexpr int msg_rtt_size = 5;
inline constexpr int msg_leaving_size = 5;
inline constexpr int msg_peer_wait_size = 5;
inline constexpr int msg_player_left_size = 5;
inline constexpr int msg_rtt_request_size = 5;
inline constexpr int msg_rtt_trigger_size = 5;
inline constexpr int msg_peer_port_size = 9;
inline constexpr int msg_auth_ok_size = 9;
inline constexpr int msg_start_size = 9;

// --- Messages of the matchmaking hub, inside frames on the hub link ---
// 181 inside a hub frame is "considering" (punch this address); as a lone datagram it is the
// hole punch above. 184, 191, 192, 193 and 194 go both ways with the layouts given.
inline constexpr int msg_hub_welcome = 180;      // hub: s32 this machine's uid at the hub
inline constexpr int msg_hub_considering = 181;  // hub: string url, s32 port
inline constexpr int msg_hub_motd = 183;         // hub: string text
inline constexpr int msg_hub_counts = 184;       // hub: u32 total, u32 seeking; answer: bool seeking
inline constexpr int msg_hub_refresh = 185;      // to hub: s32 our uid at the hub
inline constexpr int msg_hub_clear = 186;        // hub: nothing
inline constexpr int msg_hub_entry = 187;        // hub: s32 uid, string title, string url, s32 port
inline constexpr int msg_hub_host_public = 190;  // to hub: string title
inline constexpr int msg_hub_host_private = 191;  // to hub: string name; reply: string name, bool ok
inline constexpr int msg_hub_host_stop = 192;    // to hub: nothing; hub's withdrawal: s32 uid
// To hub: string name; reply: string name, bool ok, and when ok s32 uid, string url, s32 port.
inline constexpr int msg_hub_join_private = 193;
// Hub: s32 uid, string url, s32 port, string tag; answer: the same with the port as u32.
inline constexpr int msg_hub_punch = 194;

inline constexpr int msg_hub_welcome_size = 5;
inline constexpr int msg_hub_counts_size = 9;
inline constexpr int msg_hub_refresh_size = 5;
inline constexpr int msg_hub_clear_size = 1;
inline constexpr int msg_hub_host_stop_size = 1;

// The slot byte of a chat line or game buffer from a machine without a slot.
inline constexpr int msg_slot_none = 255;

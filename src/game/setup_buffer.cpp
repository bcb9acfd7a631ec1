/*
 * Builds and applies the per-match setup message. Sender and receiver both pass the character
 * through character_choice_checked. setup_buffer_apply reads fields in the order setup_buffer_send
 * writes them, so a field added or moved on one side needs the same change on the other.
 */
#include "game/setup_buffer.h"

#include <optional>
#include <string>

#include "game/characters.h"
#include "game/globals.h"
#include "game/trace.h"
#include "game/uber_cont.h"
#include "lockstep/flow.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "runtime/buffer.h"
#include "runtime/strings.h"
#include "runtime/world.h"

double character_choice_checked(double c) {
    if (c == -1) return -1;
    // The selectable order, as the start-up's character table holds it.
    for (int pos = 0; pos < g_char_indexes && pos < selectable_count; ++pos) {
        if (c == g_char_index[pos]) return c;
    }
    return -1;
}

void setup_buffer_send() {
    const int b = rt::buffer_create(1024, rt::buffer_grow, 1);
    if (b < 0) return;
    rt::buffer_write(b, rt::buffer_u8, setup_buffer_kind);
    rt::buffer_write(b, rt::buffer_s8,
                     character_choice_checked(rt::field<UberCont>(&UberCont::char_)));
    if (dp_get_is_online()) scrGameBuffer(b, true);
    dp_buffer_send(b);
    rt::buffer_delete(b);
}

bool setup_buffer_apply(int slot, int k, int players) {
    const std::optional<int> b = dp_buffer_id(slot, k);
    const double size = dp_buffer_size(slot, k);
    // At least one byte must be there before the kind can be read.
    if (!b || size < 1) return false;
    rt::buffer_seek(*b, rt::buffer_seek_start, 0);
    if (rt::buffer_read(*b, rt::buffer_u8) != setup_buffer_kind) return false;

    const bool online = dp_get_is_online();
    // Two bytes hold kind and character, so an offline message needs 2 bytes and an online one 2 +
    // 53 = 55. Checking before the next read means a short message changes no skin.
    const double need = 2 + (online ? progress_record_size : 0);
    if (size < need) {
        trace("The setup message of slot " + rt::string(slot) + " has " + rt::string(size) +
              " bytes, not " + rt::string(need) + "; it is ignored");
        return false;
    }
    const double read = rt::buffer_read(*b, rt::buffer_s8);
    const double c = character_choice_checked(read);
    if (c != read) {
        trace("The setup message of slot " + rt::string(slot) + " names character " +
              rt::string(read) + ", which no player can choose; a random one stands in");
    }
    // Slots with the sender's uid belong to its machine, so two local players there both get this
    // one character.
    const double uid = dp_player_get_uid(slot);
    for (int m = 0; m < players; ++m) {
        if (dp_player_get_uid(m) == uid) dp_skin.set(m, c);
    }
    if (online) {
        UberCont* uc = rt::first<UberCont>();
        const std::optional<ProgressRecord> record = progress_record_read(*b, size);
        // Without a controller or a readable record the merge is skipped, but the character stays
        // applied and the result is still true.
        if (uc && record) progress_record_merge(*uc, *record);
    }
    return true;
}

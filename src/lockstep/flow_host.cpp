// Taking the host's role, and the walk over the occupied slots that the flow uses wherever it
// visits every player in slot order.
#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/net_hooks.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"

void dp___hostConf() {
    g_dp_net_is_server = true;
    g_dp_flow_delay = 3;
    g_dp_uid_next = 1;
    g_dp_local_uid = dp_uid_create();
    const dp_player_ref p = dp_player_create();
    p->uid = g_dp_local_uid;
    p->alias = g_dp_player_local_alias;
    // The hosting operation emptied the table before, so the host's player takes slot 0.
    g_dp_player_list.push_back(p);
    dp_player_set_count(g_dp_lobby_slot_count_default);
    dp_hook_lobby_open();
}

std::shared_ptr<dp__Player_ActivePlayerIterator> dp__Player_ActivePlayerIterator_create(
    const std::vector<dp_player_ref>& list) {
    auto it = std::make_shared<dp__Player_ActivePlayerIterator>();
    dp__Player_ActivePlayerIterator_new(*it, list);
    return it;
}

void dp__Player_ActivePlayerIterator_new(dp__Player_ActivePlayerIterator& self,
                                         const std::vector<dp_player_ref>& list) {
    self.list = &list;
    self.length = static_cast<double>(list.size());
    self.position = -1;
    self.current = nullptr;
}

bool dp__Player_ActivePlayerIterator_next(dp__Player_ActivePlayerIterator& self) {
    self.current = nullptr;
    if (!self.list) return false;
    while (self.position < self.length) {
        self.position += 1;
        // The list may have shrunk since the walk began; a slot past its end is empty.
        const size_t i = static_cast<size_t>(self.position);
        if (self.position < self.length && i < self.list->size() && (*self.list)[i]) {
            self.current = (*self.list)[i];
            return true;
        }
    }
    return false;
}

// The walk over the occupied slots that the flow uses wherever it visits every player in slot
// order.
#include "lockstep/flow.h"
#include "lockstep/player.h"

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

/*
 * Checks the player records, the slot list that holds them and the queries that read both. A
 * player is local when its uid equals this machine's uid, and the counts, searches and scheme
 * setter build on that. Destroying a record releases the buffers in its queue and states but
 * leaves the record itself readable. Shrinking or resetting the list destroys the records it
 * removes.
 */
#include "lockstep/player.h"

#include "input/scheme.h"
#include "lockstep/player_query.h"
#include "lockstep_fixture.h"
#include "runtime/buffer.h"

namespace {

class Players : public LockstepTest {
  protected:
    // Slots [local, empty, remote, local]: this machine is uid 1, the other uid 2.
    void make_table() {
        // Both lines must precede the loop: the local uid decides which players count as local,
        // and the list needs four entries before it is indexed.
        g_dp_local_uid = 1;
        dp_player_set_count(4);
        for (int slot : {0, 2, 3}) {
            dp_player_ref p = dp_player_create();
            p->uid = slot == 2 ? 2 : 1;
            p->alias = "P" + std::to_string(slot);
            g_dp_player_list[slot] = p;
        }
    }
};

TEST_F(Players, NewRecord) {
    dp_player_ref p = dp_player_create();
    EXPECT_DOUBLE_EQ(p->uid, -1);
    EXPECT_EQ(p->alias, "");
    EXPECT_FALSE(p->inputScheme);
    EXPECT_TRUE(p->stateQueue.empty());
    // Polling needs its two states from the beginning, whereas the current state appears only once
    // a flow starts.
    ASSERT_TRUE(p->polled && p->polledPrevious);
    EXPECT_FALSE(p->currentState || p->previousState);
    EXPECT_FALSE(p->viewed);
    EXPECT_FALSE(p->destroyed);
    EXPECT_TRUE(p->inSync);
    EXPECT_DOUBLE_EQ(p->reserved11 + p->reserved12, 0);
    dp_player_destroy(*p);
}

TEST_F(Players, SlotCountGrowsAndShrinksAtTheEnd) {
    EXPECT_DOUBLE_EQ(dp_player_set_count(4), 4);
    EXPECT_EQ(g_dp_player_list, std::vector<dp_player_ref>(4));
    std::vector<dp_player_ref> ps;
    // The second vector keeps the records alive after the list has let go of them, so their
    // destroyed flags can still be read.
    for (int i = 0; i < 4; ++i) ps.push_back(g_dp_player_list[i] = dp_player_create());
    EXPECT_DOUBLE_EQ(dp_player_set_count(4), 4);
    EXPECT_DOUBLE_EQ(dp_player_set_count(2), 2);
    ASSERT_EQ(g_dp_player_list.size(), 2u);
    EXPECT_EQ(g_dp_player_list[1], ps[1]);
    EXPECT_FALSE(ps[0]->destroyed || ps[1]->destroyed);
    EXPECT_TRUE(ps[2]->destroyed && ps[3]->destroyed);
    dp_player_reset();
    EXPECT_TRUE(g_dp_player_list.empty());
    EXPECT_TRUE(ps[0]->destroyed && ps[1]->destroyed);
    // The count is capped at 256 slots. Without the cap, a wild value would turn into an enormous
    // allocation.
    dp_player_set_count(1e12);  // a count no lobby can have
    EXPECT_EQ(g_dp_player_list.size(), 256u);
}

TEST_F(Players, DestroyFreesOwnedBuffersOnce) {
    const int live = rt::buffer_live_count();
    dp_player_ref p = dp_player_create();
    // Three buffers are owned in two ways, two through the queue and one through the current
    // state. The live count returns to its start only if both are released.
    p->bufferQueue = {rt::buffer_create(4), rt::buffer_create(4)};
    p->currentState = dp_state_create();
    p->currentState->buffers = {rt::buffer_create(4)};
    p->stateQueue.push_back(dp_state_create());
    p->textQueue = {"a", "b"};
    p->alias = "me";
    dp_player_destroy(*p);
    EXPECT_EQ(rt::buffer_live_count(), live);
    EXPECT_TRUE(p->destroyed);
    EXPECT_FALSE(p->polled || p->currentState);
    lines.clear();
    // A second destroy reports one line and returns. It must not free again, because the buffer
    // ids may by then belong to someone else.
    dp_player_destroy(*p);
    EXPECT_EQ(lines, (std::vector<std::string>{"Trying to destroy a Player for a second time."}));
    EXPECT_EQ(p->alias, "me");
}

TEST_F(Players, Queries) {
    make_table();
    EXPECT_DOUBLE_EQ(dp_player_count_total(), 4);
    EXPECT_DOUBLE_EQ(dp_player_count_active(), 3);
    EXPECT_DOUBLE_EQ(dp_player_count_local(), 2);
    EXPECT_DOUBLE_EQ(dp_player_count_remote(), 1);
    EXPECT_DOUBLE_EQ(dp_player_count_uid(2), 1);
    EXPECT_DOUBLE_EQ(dp_player_count_uid(1), 2);
    struct Find {
        double (*f)(double);
        double k;
        double want;
    };
    // The argument is a zero-based rank among the matching players, and the answer is a slot.
    // Local players sit in slots 0 and 3, so rank 1 gives 3 and rank 2 gives -1. Negative and
    // fractional ranks match nothing.
    const Find finds[] = {
        {dp_player_find_local, 0, 0},    {dp_player_find_local, 1, 3},
        {dp_player_find_local, 2, -1},   {dp_player_find_local, -1, -1},
        {dp_player_find_local, 0.5, -1}, {dp_player_find_remote, 0, 2},
        {dp_player_find_active, 1, 2},   {dp_player_find_viewed, 0, 0},
        {dp_player_find_viewed, 1, -1},
    };
    for (const Find& f : finds) EXPECT_DOUBLE_EQ(f.f(f.k), f.want) << f.k;
    EXPECT_DOUBLE_EQ(dp_player_count_viewed(), 2);  // outside a match: the local ones

    EXPECT_EQ(dp_player_get_alias(3.9), "P3");  // truncated toward zero
    EXPECT_EQ(dp_player_get_alias(7), "");
    EXPECT_TRUE(dp_player_is_empty(7));
    EXPECT_TRUE(dp_player_is_empty(-1));
    // An empty slot answers 0 for its uid, while a fresh record has -1, so the two cases can be
    // told apart.
    EXPECT_DOUBLE_EQ(dp_player_get_uid(1), 0);
    EXPECT_TRUE(dp_player_is_remote(2));
    EXPECT_FALSE(dp_player_is_local(2));
    EXPECT_FALSE(dp_player_is_remote(1));
    EXPECT_DOUBLE_EQ(dp_player_get_isRemote(*g_dp_player_list[2]), 1);
    EXPECT_DOUBLE_EQ(dp_player_get_seed(0), 0);
    EXPECT_FALSE(dp_player_get_state(0, 0));
    EXPECT_DOUBLE_EQ(dp_player_get_state_count(1), 0);
}

TEST_F(Players, SchemeSetterTakesLocalPlayersOnly) {
    make_table();
    std::shared_ptr<dp_scheme> scheme = dp_scheme_create();
    // A refused call changes nothing: slot 2 belongs to uid 2 and still has no scheme afterwards.
    EXPECT_FALSE(dp_player_set_scheme(2, scheme));
    EXPECT_FALSE(dp_player_get_scheme(2));
    EXPECT_TRUE(dp_player_set_scheme(3, scheme));
    EXPECT_EQ(dp_player_get_scheme(3), scheme);
}

}  // namespace

// The stream mesh's messages (a client waits for a newcomer on a port of its own, the server
// passes that port on, the newcomer connects) mean nothing over datagrams, and a wait said
// again adds no second record for the same machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lockstep/globals.h"
#include "net/link_io.h"
#include "net/net_fixture.h"

namespace nettest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Message codes and a uid of 3 (s32, little-endian) as the wire carries them.
const Bytes kWaitFor3 = {220, 3, 0, 0, 0};
const Bytes kPortFor3 = {221, 3, 0, 0, 0, 0x39, 0x30, 0, 0};
const Bytes kConnectTo3 = {222, 3, 0, 0, 0, '1', '2', '7', '.', '0', '.', '0', '.', '1', 0, 0x39, 0x30, 0, 0};

class MeshMessages : public NetMachine {
  protected:
    void TearDown() override {
        g_dp_use_tcp = false;
        NetMachine::TearDown();
    }
};

TEST_F(MeshMessages, OverDatagramsTheStreamMeshMessagesAreIgnored) {
    g_dp_use_tcp = false;
    client_of(2);
    deliver(g_dp_net_server_link, kWaitFor3);
    deliver(g_dp_net_server_link, kConnectTo3);
    EXPECT_FALSE(g_dp_net_server_socket) << "no listening socket over datagrams";
    EXPECT_EQ(g_dp_net_current_list.size(), 1u) << "neither a placeholder nor a link";
    EXPECT_TRUE(unsent(*g_dp_net_server_link).empty());

    // The server: a client cannot send a newcomer to its own address over datagrams.
    dp_reset();
    links.clear();
    host_with({2, 3});
    deliver(links[0], kPortFor3);
    EXPECT_TRUE(unsent(*links[1]).empty());
}

TEST_F(MeshMessages, AWaitSaidAgainOrForThisMachineAddsNoRecord) {
    g_dp_use_tcp = true;
    client_of(2);
    for (int i = 0; i < 3; ++i) deliver(g_dp_net_server_link, kWaitFor3);
    deliver(g_dp_net_server_link, Bytes{220, 2, 0, 0, 0});
    ASSERT_EQ(g_dp_net_current_list.size(), 2u);
    EXPECT_EQ(g_dp_net_current_list[1]->uid, 3);
    EXPECT_EQ(unsent(*g_dp_net_server_link).size(), 1u) << "the port is said once";
}

}  // namespace
}  // namespace nettest

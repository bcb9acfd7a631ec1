// Long runs of whole matches between processes on loopback, too long for the test suite:
// `make soak` runs them. Each is bounded in time, and every process it starts is ended.
#include <gtest/gtest.h>

#include "net/matches.h"

namespace nettest {
namespace {

TEST(Soak, FourMachinesThroughALossyRelayPlayTenThousandFramesAlike) {
    four_through_relay(10000, 31);
}

TEST(Soak, MachineKilledBehindALossyRelayLeavesAtOneFrameEverywhere) {
    kill_through_relay(10000, 32);
}

}  // namespace
}  // namespace nettest

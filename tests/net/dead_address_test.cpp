// A joiner's program is killed in a match and someone takes its freed address and port: what
// anyone can send from there (a hello answer, a request for every frame from the first) is not
// the dead machine speaking, so it goes as it would in silence and the host plays on alone.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/matches.h"

namespace nettest {
namespace {

// The local UDP port of a process's one socket, read from /proc (-1: none found).
int udp_port_of(pid_t pid) {
    std::set<std::string> inodes;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = opendir(fds.c_str())) {
        while (const dirent* e = readdir(d)) {
            char target[256];
            const std::string path = fds + "/" + e->d_name;
            const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            const std::string t(target, static_cast<size_t>(n));
            if (t.starts_with("socket:[")) inodes.insert(t.substr(8, t.size() - 9));
        }
        closedir(d);
    }
    std::ifstream udp("/proc/net/udp");
    std::string line;
    std::getline(udp, line);  // the heading
    while (std::getline(udp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (inodes.count(inode)) return std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    }
    return -1;
}

// A socket bound to 127.0.0.1:port, retried briefly while the system frees the port.
int bind_port(int port) {
    for (int tries = 0; tries < 50; ++tries) {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) return s;
        if (s >= 0) close(s);
        usleep(20000);
    }
    return -1;
}

TEST(DeadAddress, WhatComesOnceASecondFromADeadJoinersPortKeepsItNoLonger) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"a hello answer", {212}},
        {"a request for every frame from the first", {172, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peers peers;
        const ShowOnExit shown{peers};
        const int port = free_udp_port();
        const std::vector<std::string> common = {"--machines", "2", "--frames", "600", "--limit-ms", "40000"};
        std::vector<std::string> h = {"--host", std::to_string(port), "--seed", "300"};
        h.insert(h.end(), common.begin(), common.end());
        peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, h));
        ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
        std::vector<std::string> j = {"--join", "127.0.0.1:" + std::to_string(port), "--seed", "301",
                                      "--hang-at", "120"};
        j.insert(j.end(), common.begin(), common.end());
        peers.push_back(std::make_unique<Peer>(FIREPIT_NETPEER, j));
        ASSERT_NE(peers[1]->wait_for("hung", kWait), "");
        const int joiner_port = udp_port_of(peers[1]->pid());
        ASSERT_GT(joiner_port, 0);
        peers[1]->kill();
        const int s = bind_port(joiner_port);
        ASSERT_GE(s, 0) << "the dead joiner's port " << joiner_port;
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_port = htons(static_cast<std::uint16_t>(port));
        host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Once a second from the dead joiner's address: it still goes within about a silence
        // limit (well within 10 s of its death), at the frame where its inputs ran out.
        std::string left;
        for (int k = 0; k < 10 && left.empty(); ++k) {
            sendto(s, c.bytes.data(), c.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&host), sizeof host);
            left = peers[0]->wait_for("left", 1000);
        }
        close(s);
        ASSERT_NE(left, "") << "the dead joiner is still seated";
        EXPECT_EQ(words(left)[2], "1");
        peers.pop_back();
        // The host plays on alone to the end.
        expect_same_end(peers, "600", kWait);
        EXPECT_EQ(peers[0]->find("error"), "");
        peers[0]->finish(kWait);
    }
}

}  // namespace
}  // namespace nettest

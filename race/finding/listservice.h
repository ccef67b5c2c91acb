// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list of servers on a socket of its own: what quorrel_list runs. Reads
// what came, answers each datagram to its source alone, and lets silent
// entries go.
#include <cstdint>

#include <SFML/Network/UdpSocket.hpp>

#include "race/finding/registry.h"

namespace race::finding {

class ListService {
public:
    static constexpr int kReadsPerUpdate = 4096;

    // Binds `port` (0: any free one); bound() says whether it could.
    ListService(unsigned short port, const Registry::Limits& limits);

    bool bound() const { return localPort != 0; }
    // Reads and answers what waits, on the caller's clock (seconds); the
    // number of datagrams read.
    int update(double now);
    // Waits up to `seconds` for a datagram (the loop's pace when idle).
    void wait(double seconds);

    Registry registry;
    unsigned short localPort = 0;

private:
    sf::UdpSocket socket;
    double lastExpiry = -1.0;
    std::vector<Bytes> replies;
};

}  // namespace race::finding

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A lossy path between a joiner and its host for the race tests, over the
// loopback: the joiner joins the relay's port instead of the host's, and
// every datagram either way crosses a LossyLink on the test's clock. The
// host sees the joiner at the relay's address; one relay serves one joiner.
#include <cstdint>

#include <SFML/Network/UdpSocket.hpp>

#include "support/lossy_link.h"

class LossyRelay {
public:
    LossyRelay(unsigned short hostPort, const LossyPath& toHost, const LossyPath& fromHost, uint64_t seed);
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    unsigned short port() const { return socket.getLocalPort(); }
    // Takes every datagram waiting at the relay (a datagram sent on the
    // loopback waits there as soon as its send returns) and passes on those
    // their path has delivered by `now`.
    void pump(double now);

    LossyLink up, down;  // to the host, and back to the joiner
    long unsent = 0;     // passed on but refused by the socket

private:
    void pass(LossyLink& path, unsigned short to, double now);

    sf::UdpSocket socket;
    unsigned short hostPort;
    unsigned short joinerPort = 0;  // the last port the joiner sent from
};

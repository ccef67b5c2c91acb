// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/lossy_relay.h"

#include <vector>

#include <SFML/Network/IpAddress.hpp>

// Stands between a joiner and its host on the loopback, with one socket and two simulated paths.
// Each pump reads what is waiting, queues it on the path for its direction, then sends on what is
// due at that same time. The second path's seed is altered so that the two directions draw
// different numbers.
LossyRelay::LossyRelay(unsigned short hostPort, const LossyPath& toHost, const LossyPath& fromHost, uint64_t seed)
    : up(toHost, seed), down(fromHost, seed ^ 0x5bd1e995u), hostPort(hostPort)
{
    if (socket.bind(sf::Socket::AnyPort, sf::IpAddress::LocalHost) != sf::Socket::Done)
        ++unsent;  // port() says 0: nothing reaches the host
    socket.setBlocking(false);
}

void LossyRelay::pass(LossyLink& path, unsigned short to, double now)
{
    // Port 0 means no joiner has been heard from yet; the datagram is dropped and counted without
    // trying the socket.
    for (const Datagram& d : path.receive(now))
        if (to == 0 || socket.send(d.bytes.data(), d.bytes.size(), sf::IpAddress::LocalHost, to) != sf::Socket::Done)
            ++unsent;
}

void LossyRelay::pump(double now)
{
    std::vector<unsigned char> buffer(sf::UdpSocket::MaxDatagramSize);
    std::size_t size = 0;
    sf::IpAddress from;
    unsigned short fromPort = 0;
    // Bounded: a test's peers send a few datagrams a step, never thousands.
    for (int read = 0; read < 4096; ++read) {
        if (socket.receive(buffer.data(), buffer.size(), size, from, fromPort) != sf::Socket::Done)
            break;
        if (fromPort == hostPort) {
            down.send(buffer.data(), size, now);
        } else {
            joinerPort = fromPort;
            up.send(buffer.data(), size, now);
        }
    }
    pass(up, hostPort, now);
    pass(down, joinerPort, now);
}

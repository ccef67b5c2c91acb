// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A home router in front of one joiner, for the race tests, over the
// loopback: the joiner sends to the inside port, and the host sees its
// datagrams come from the outside port. It can cut the path both ways (a
// gap), or give the joiner a new outside port (a rebinding), keeping the
// old one for a test to forge datagrams from.
#include <functional>
#include <memory>
#include <vector>

#include <SFML/Network.hpp>
#include <gtest/gtest.h>

namespace racetest {

class Nat {
public:
    explicit Nat(unsigned short hostPort) : hostPort(hostPort)
    {
        bindLocal(inside);
        outside = fresh();
    }
    Nat(const Nat&) = delete;
    Nat& operator=(const Nat&) = delete;

    unsigned short port() const { return inside.getLocalPort(); }
    unsigned short outsidePort() const { return outside->getLocalPort(); }
    unsigned short formerPort() const { return former ? former->getLocalPort() : 0; }

    // A new outside port; what the host sends to the old one is lost.
    void rebind()
    {
        former = std::move(outside);
        outside = fresh();
    }
    // Sends as the joiner's former address would (a forger's datagram).
    void sendFromFormer(sf::Packet packet)
    {
        if (former)
            former->send(packet, sf::IpAddress::LocalHost, hostPort);
    }

    // Passes on every datagram waiting, either way; with the path cut, they
    // are read and lost. `up` sees each datagram that goes to the host.
    void pump()
    {
        sf::Packet p;
        sf::IpAddress from;
        unsigned short fromPort = 0;
        // Bounded: a test's peers send a few datagrams a step, never thousands.
        for (int n = 0; n < 4096 && inside.receive(p, from, fromPort) == sf::Socket::Done; ++n) {
            joinerPort = fromPort;
            if (!open)
                continue;
            if (up)
                up(p);
            outside->send(p, sf::IpAddress::LocalHost, hostPort);
        }
        for (int n = 0; n < 4096 && outside->receive(p, from, fromPort) == sf::Socket::Done; ++n)
            if (open && joinerPort != 0)
                inside.send(p, sf::IpAddress::LocalHost, joinerPort);
        for (int n = 0; former && n < 4096 && former->receive(p, from, fromPort) == sf::Socket::Done; ++n) {
        }
    }

    bool open = true;
    std::function<void(const sf::Packet&)> up;

private:
    static void bindLocal(sf::UdpSocket& socket)
    {
        EXPECT_EQ(socket.bind(sf::Socket::AnyPort, sf::IpAddress::LocalHost), sf::Socket::Done);
        socket.setBlocking(false);
    }
    static std::unique_ptr<sf::UdpSocket> fresh()
    {
        auto socket = std::make_unique<sf::UdpSocket>();
        bindLocal(*socket);
        return socket;
    }

    sf::UdpSocket inside;
    std::unique_ptr<sf::UdpSocket> outside, former;
    unsigned short hostPort;
    unsigned short joinerPort = 0;
};

}  // namespace racetest

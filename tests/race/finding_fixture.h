// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding races over the loopback for the tests: a dedicated server wired as
// app/server.cpp wires it (its host, and the beacon on its race port), and a
// socket of the test's own to speak the protocol by hand.
#include <string>
#include <vector>

#include <SFML/Network.hpp>

#include "race/finding/beacon.h"
#include "race/finding/wire.h"
#include "race/loopback.h"

namespace findingtest {

using namespace race::finding;

inline Listing listingOf(const std::string& name, int players = 0, const std::string& fingerprint = "")
{
    Listing l;
    l.name = name;
    l.players = players;
    l.fingerprint = fingerprint;
    return l;
}

// The largest listing there is.
inline Listing largest()
{
    return listingOf(std::string(kMaxServerName, 'N'), race::kMaxNumber, std::string(kMaxFingerprint, 'F'));
}

// A socket of the test's, to speak the protocol by hand.
struct Raw {
    Raw()
    {
        socket.bind(sf::Socket::AnyPort);
        socket.setBlocking(false);
    }
    void send(const Bytes& b, unsigned short port) { socket.send(b.data(), b.size(), sf::IpAddress::LocalHost, port); }
    // Every datagram waiting, as it came.
    std::vector<Bytes> received()
    {
        std::vector<Bytes> got;
        uint8_t buffer[4096];
        std::size_t n = 0;
        sf::IpAddress from;
        unsigned short port = 0;
        while (socket.receive(buffer, sizeof buffer, n, from, port) == sf::Socket::Done)
            got.emplace_back(buffer, buffer + n);
        return got;
    }
    unsigned short port() const { return socket.getLocalPort(); }
    sf::UdpSocket socket;
};

// A dedicated server as app/server.cpp wires it: the host, and the beacon on
// its race port.
struct Server {
    explicit Server(const std::string& name, uint64_t instance = 0x5e77e7)
        : hosting(instance),
          beacon(HostKind::Server, instance,
                 [this](const Bytes& b, const sf::IpAddress& to, unsigned short p) {
                     hosting.link.socket->send(b.data(), b.size(), to, p);
                 })
    {
        beacon.listing = [this, name] {
            Listing l = listingOf(name, static_cast<int>(hosting.host.players().size()), fingerprint);
            l.phase = phaseOf(hosting.host.roundInfo(now), hosting.host.rounds.underWay());
            return l;
        };
        beacon.say = [this](const std::string& line) { lines.push_back(line); };
        hosting.link.other = [this](const uint8_t* d, size_t n, const sf::IpAddress& from, unsigned short p) {
            beacon.receive(d, n, from, p, now);
        };
    }
    void update(double t)
    {
        now = t;
        hosting.host.update(t);
        beacon.update(t);
    }
    unsigned short port() const { return hosting.port(); }

    racetest::Hosting hosting;
    Beacon beacon;
    std::string fingerprint;
    std::vector<std::string> lines;
    double now = 0.0;
};

}  // namespace findingtest

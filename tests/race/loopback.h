// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Races over the loopback for the tests: real peer links and sockets, and a
// clock the test drives. A datagram sent on the loopback is waiting at its
// socket when the send returns, so pumping needs no waits of its own.
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SFML/Network.hpp>

#include "net/peerlink.h"
#include "race/client.h"
#include "race/host.h"
#include "race/protocol.h"
#include "support/capture_out.h"

namespace racetest {

constexpr uint64_t kHostSession = 0x5e551011u;

inline int count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

inline std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            found.push_back(l);
    return found;
}

inline PeerLink& bound(PeerLink& link, unsigned short port = 0)
{
    link.bind(port);
    return link;
}

inline unsigned short portOf(const PeerLink& link)
{
    return link.socket->getLocalPort();
}

struct Hosting {
    explicit Hosting(uint64_t session = kHostSession, unsigned short port = 0) : host(bound(link, port), session)
    {
        host.say = [this](const std::string& line) { lines.push_back(line); };
        host.rounds.nextSeed = [this] { return seeds++; };
    }
    Hosting(const Hosting&) = delete;
    unsigned short port() const { return portOf(link); }

    PeerLink link;  // before the host, which answers on it
    race::Host host;
    std::vector<std::string> lines;
    uint32_t seeds = 100;
};

struct Joiner {
    Joiner(const std::string& name, uint64_t session) : client(std::make_unique<race::Client>(bound(link), session, name))
    {
        client->say = [this](const std::string& line) { lines.push_back(line); };
    }
    Joiner(const Joiner&) = delete;
    unsigned short port() const { return portOf(link); }

    PeerLink link;  // before the client, which uses it to the end
    std::unique_ptr<race::Client> client;
    std::vector<std::string> lines;
};

// A socket speaking raw datagrams, as a stranger, a liar or a stand-in host.
struct RawPeer {
    RawPeer()
    {
        socket.bind(sf::Socket::AnyPort);
        socket.setBlocking(false);
    }
    unsigned short port() const { return socket.getLocalPort(); }
    void send(sf::Packet packet, unsigned short to) { socket.send(packet, sf::IpAddress::LocalHost, to); }
    void send(const std::vector<sf::Uint8>& bytes, unsigned short to)
    {
        socket.send(bytes.data(), bytes.size(), sf::IpAddress::LocalHost, to);
    }
    // Every datagram waiting, oldest first.
    std::vector<sf::Packet> take()
    {
        std::vector<sf::Packet> got;
        sf::Packet p;
        sf::IpAddress from;
        unsigned short fromPort = 0;
        while (socket.receive(p, from, fromPort) == sf::Socket::Done)
            got.push_back(p);
        return got;
    }
    // The race packets among them (the link's own have types below 3).
    std::vector<race::Message> takeMessages()
    {
        std::vector<race::Message> got;
        for (const sf::Packet& p : take())
            if (p.getDataSize() > 0 && static_cast<const sf::Uint8*>(p.getData())[0] >= kPeerApplication)
                got.push_back(race::decode(p));
        return got;
    }

    sf::UdpSocket socket;
};

inline sf::Uint8 typeOf(const sf::Packet& p)
{
    return p.getDataSize() > 0 ? static_cast<const sf::Uint8*>(p.getData())[0] : 0;
}

inline race::PlayerState stateAt(uint32_t round, float time, float x, float y, float z)
{
    race::PlayerState s;
    s.round = round;
    s.time = time;
    s.position = {x, y, z};
    return s;
}

// Where every level starts, and a little apart from it, so that players
// stand at distances the tests choose.
constexpr float kStartX = 20.0f, kStartZ = -30.0f;

}  // namespace racetest

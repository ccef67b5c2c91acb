// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Races over the loopback for the tests: real peer links and sockets, and a
// clock the test drives. A datagram sent on the loopback is waiting at its
// socket when the send returns, so pumping needs no waits of its own.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SFML/Network.hpp>
#include <gtest/gtest.h>

#include "net/peerlink.h"
#include "race/client.h"
#include "race/host.h"
#include "race/protocol.h"
#include "sim/level.h"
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

// A peer of our own making, as a stranger, a liar or a stand-in host: a
// link with a key of its own, whose packets go sealed in sessions it keys
// like any game (a liar holds real keys; only what it says is false).
struct RawPeer {
    RawPeer()
    {
        link.bind(0);
        link.identity = std::make_shared<net::Identity>(net::Identity::generate());
    }
    unsigned short port() const { return link.socket->getLocalPort(); }
    // Keys a session with `other` (pumping both links), from which send()
    // to its port goes.
    void meet(PeerLink& other)
    {
        PeerConnection* c = link.connect(sf::IpAddress::LocalHost, other.socket->getLocalPort());
        ASSERT_NE(c, nullptr);
        c->ownedByLink = true;
        for (int i = 0; i < 50 && !c->confirmed; ++i) {
            other.update();
            link.update();
        }
        ASSERT_TRUE(c->confirmed);
    }
    // The newest session with the link at `port` (a joiner that greeted
    // anew has left the one before).
    PeerConnection* to(unsigned short port)
    {
        PeerConnection* found = nullptr;
        for (PeerConnection* c : link.connections)
            if (c->remotePort == port && c->confirmed)
                found = c;
        return found;
    }
    // Sealed in our session with the link at `port` (met, or that greeted us).
    void send(sf::Packet packet, unsigned short port)
    {
        PeerConnection* c = to(port);
        ASSERT_NE(c, nullptr) << "no session with " << port;
        c->send(packet);
    }
    // Bytes as they are, outside any session.
    void send(const std::vector<sf::Uint8>& bytes, unsigned short port)
    {
        link.socket->send(bytes.data(), bytes.size(), sf::IpAddress::LocalHost, port);
    }
    void sendClear(const sf::Packet& packet, unsigned short port)
    {
        link.socket->send(packet.getData(), packet.getDataSize(), sf::IpAddress::LocalHost, port);
    }
    // Every packet our sessions brought, oldest first (the link answers
    // handshakes meanwhile).
    std::vector<sf::Packet> take()
    {
        if (quiet) {
            // A host gone silent: what comes is read and lost, greetings counted.
            sf::Packet p;
            sf::IpAddress from;
            unsigned short fromPort = 0;
            while (link.socket->receive(p, from, fromPort) == sf::Socket::Done)
                greetingsHeard += p.getDataSize() > 0 && static_cast<const sf::Uint8*>(p.getData())[0] == net::kGreeting;
            return {};
        }
        link.update();
        std::vector<sf::Packet> got;
        for (PeerConnection* c : link.connections)
            for (; !c->inbound.empty(); c->inbound.pop())
                got.push_back(c->inbound.front());
        return got;
    }
    std::vector<race::Message> takeMessages()
    {
        std::vector<race::Message> got;
        for (const sf::Packet& p : take())
            got.push_back(race::decode(p));
        return got;
    }

    PeerLink link;
    bool quiet = false;
    int greetingsHeard = 0;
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


// A host and its joiners on one clock, stepped together.
struct Race {
    static constexpr double kStep = 0.004;

    CaptureOut out;  // first in, last out: it holds every link's lines
    std::unique_ptr<Hosting> hosting = std::make_unique<Hosting>();
    std::vector<std::unique_ptr<Joiner>> joiners;
    std::function<void()> eachStep;  // what else goes on (a flood, other links)
    double now = 0.0;

    race::Host& host() { return hosting->host; }
    void step()
    {
        if (eachStep)
            eachStep();
        // The clock here runs far ahead of a level's build: the levels the
        // host wants are built between two of its steps.
        hosting->host.levels.settle();
        hosting->host.update(now);
        for (auto& j : joiners)
            if (j->client)
                j->client->update(now);
        now += kStep;
    }
    bool pumpUntil(const std::function<bool()>& done, int rounds = 3000)
    {
        for (int i = 0; i < rounds; ++i) {
            step();
            if (done())
                return true;
        }
        return false;
    }
    void pumpFor(double seconds)
    {
        const double until = now + seconds;
        while (now < until)
            step();
    }
    Joiner& add(const std::string& name)
    {
        joiners.push_back(std::make_unique<Joiner>(name, 0x10000u + joiners.size()));
        return *joiners.back();
    }
    Joiner& join(const std::string& name)
    {
        Joiner& j = add(name);
        j.client->join(sf::IpAddress::LocalHost, hosting->port(), now);
        EXPECT_TRUE(pumpUntil([&] { return j.client->joined(); })) << name << " is admitted";
        return j;
    }
    // The first step of the joiner's level, taken now (held: nothing moves).
    void startingStep(Joiner& j)
    {
        const auto& round = j.client->round();
        const int32_t go = round ? static_cast<int32_t>(std::lround((round->go - j.client->hostTime(now)) * 60.0)) : 0;
        j.client->sendStep(round ? round->round : 0, go, 0, race::WireStep(), glm::vec3(kStartX, 40.0f, kStartZ));
        pumpFor(race::Client::kStateEvery);
    }
};

// Takes out of the link's queues, before the host reads them, the packets
// of `type` that came from `port`: a datagram the network lost. Returns how
// many.
inline int loseQueued(PeerLink& link, unsigned short port, sf::Uint8 type)
{
    link.update();
    int lost = 0;
    for (PeerConnection* c : link.connections) {
        if (c->remotePort != port)
            continue;
        std::vector<sf::Packet> kept;
        for (; !c->inbound.empty(); c->inbound.pop()) {
            if (typeOf(c->inbound.front()) == type)
                ++lost;
            else
                kept.push_back(c->inbound.front());
        }
        for (const sf::Packet& p : kept)
            c->inbound.push(p);
    }
    return lost;
}

}  // namespace racetest

// SPDX-License-Identifier: GPL-3.0-or-later
// Datagrams from a handful of local senders: never a crash, and every cap holds
// (connections, packets and bytes per queue, bytes across the link). What
// the link queues goes on to a race host, as a hosting game takes it, with a
// real joiner racing on it over the loopback (whose address the input may
// also speak from): at most 32 players, and every place the host keeps or
// relays finite and inside the level, at most seven a picture.
// Input: records of [sender 0-3][length][bytes...]; sender 3 is the joiner's
// address; the sender byte's high bits also move the clock on (0 to 63 ms).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "net/peerlink.h"
#include "race/client.h"
#include "race/host.h"
#include "tests/support/step_feeder.h"

namespace {

bool inside(const glm::vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::abs(p.x) <= race::kHalfExtent &&
           std::abs(p.z) <= race::kHalfExtent && p.y >= race::kLowest && p.y <= race::kHighest;
}

struct Fixture {
    Fixture()
    {
        std::cout.setstate(std::ios::failbit);
        link.bind(0);
        host = std::make_unique<race::Host>(link, 0x4057);
        host->say = [](const std::string&) {};
        link.maxConnections = 3 + race::kMaxNumber;
        link.maxInbound = 8;
        link.maxInboundBytes = 600;
        link.maxLinkInboundBytes = 1000;
        host->addLocalPlayer("HOST", now);
        host->localStart(now);
        joinerLink.bind(0);
        joiner = std::make_unique<race::Client>(joinerLink, 0x701, "JOE");
        joiner->say = [](const std::string&) {};
        joiner->join(sf::IpAddress::LocalHost, link.socket->getLocalPort(), now);
        joiner->start(now);
        // Replies go only to sockets of our own on the loopback.
        for (auto& s : senders) {
            s = std::make_unique<sf::UdpSocket>();
            s->bind(sf::Socket::AnyPort);
        }
    }
    unsigned short portOf(int sender) const
    {
        return sender == 3 ? joinerLink.socket->getLocalPort() : senders[sender]->getLocalPort();
    }
    PeerLink link, joinerLink;
    std::unique_ptr<race::Host> host;
    std::unique_ptr<race::Client> joiner;
    double now = 0.0;
    racetest::StepFeeder hostSteps, joinerSteps;
    std::unique_ptr<sf::UdpSocket> senders[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture f;
    PeerLink& link = f.link;
    size_t i = 0;
    while (i + 2 <= size) {
        const unsigned short port = f.portOf(data[i] % 4);
        const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
        sf::Packet packet;
        packet.append(data + i + 2, length);
        link.receive(packet, sf::IpAddress::LocalHost, port);
        i += 2 + length;
        if (link.connections.size() > link.maxConnections || link.queuedBytes() > link.maxLinkInboundBytes)
            std::abort();
        for (const PeerConnection* c : link.connections)
            if (c->inbound.size() > link.maxInbound || c->inbound.bytes() > link.maxInboundBytes)
                std::abort();
        const double step = (data[i - 2 - length] >> 2) / 1000.0;
        f.now += step;
        // The joiner and the host's own player stand at the start of the
        // round, as games in their levels would.
        const race::RoundInfo hosted = f.host->roundInfo(f.now);
        f.hostSteps.feed(hosted.round, hosted.go, f.now,
                         [&](uint32_t round, int32_t go, uint32_t number, const race::WireStep& s) {
                             f.host->localInputs({round, go, number, {s}}, f.now);
                         });
        f.joiner->update(f.now);
        if (const auto& round = f.joiner->round())
            f.joinerSteps.feed(round->round, round->go, f.joiner->hostTime(f.now),
                               [&](uint32_t r, int32_t go, uint32_t number, const race::WireStep& s) {
                                   f.joiner->sendStep(r, go, number, s, glm::vec3(0.0f));
                               });
        f.host->levels.settle();  // the levels wanted, built: the same input plays the same way
        f.host->update(f.now);
        if (f.host->players().size() > static_cast<size_t>(race::kMaxNumber))
            std::abort();
        for (const auto& [number, p] : f.host->players()) {
            if (p.run && !inside(p.run->level.eye))
                std::abort();
            const std::vector<race::RelayedPlayer> near = f.host->nearest(number);
            if (near.size() > static_cast<size_t>(race::kMaxRelayed))
                std::abort();
            for (const race::RelayedPlayer& q : near)
                if (!inside(q.position))
                    std::abort();
        }
        for (const race::RelayedPlayer& q : f.joiner->others())
            if (!inside(q.position))
                std::abort();
    }
    link.clearInbound();
    return 0;
}

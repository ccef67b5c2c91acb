// Datagrams from a handful of local senders: never a crash, and every cap holds
// (connections, packets and bytes per queue, bytes across the link). What
// the link queues goes on to the race roster, as a game takes it: at most
// seven players, each always at a finite place inside the level.
// Input: records of [sender 0-3][length][bytes...]; the sender byte's high
// bits also move the clock on (0 to 63 ms).
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <cmath>

#include "game/raceroster.h"
#include "net/peerlink.h"

namespace {

struct Fixture {
    Fixture()
    {
        std::cout.setstate(std::ios::failbit);
        link.bind(0);
        link.maxConnections = 3;
        link.maxInbound = 8;
        link.maxInboundBytes = 600;
        link.maxLinkInboundBytes = 1000;
        // Replies go only to sockets of our own on the loopback.
        for (auto& s : senders) {
            s = std::make_unique<sf::UdpSocket>();
            s->bind(sf::Socket::AnyPort);
        }
    }
    PeerLink link;
    RaceRoster roster{link};
    double now = 0.0;
    std::unique_ptr<sf::UdpSocket> senders[4];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture f;
    PeerLink& link = f.link;
    size_t i = 0;
    while (i + 2 <= size) {
        const unsigned short port = f.senders[data[i] % 4]->getLocalPort();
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
        f.now += (data[i - 2 - length] >> 2) / 1000.0;
        for (PeerConnection* c : link.connections)
            for (; !c->inbound.empty(); c->inbound.pop())
                f.roster.receive(c->id, c->inbound.front(), f.now);
        f.roster.update(f.now);
        int joined = 0;
        for (const auto& [id, p] : f.roster.peers) {
            joined += p.joined ? 1 : 0;
            if (!p.tracked)
                continue;
            const glm::vec3 at = RaceRoster::shownPosition(p, f.now);
            if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z) ||
                std::abs(at.x) > kRaceHalfExtent || std::abs(at.z) > kRaceHalfExtent || at.y < kRaceLowest ||
                at.y > kRaceHighest)
                std::abort();
        }
        if (joined > RaceRoster::kMaxShown)
            std::abort();
    }
    link.clearInbound();
    return 0;
}

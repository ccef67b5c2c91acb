// Datagrams from a handful of local senders: never a crash, and every cap holds
// (connections, packets and bytes per queue, bytes across the link).
// Input: records of [sender 0-3][length][bytes...].
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>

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
    }
    link.clearInbound();
    return 0;
}

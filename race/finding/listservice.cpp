// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/finding/listservice.h"

#include <SFML/Network/SocketSelector.hpp>

namespace race::finding {

// Carries datagrams between one UDP socket and `registry`, which decides what is answered; update
// also has it drop old entries, at most once a second. When binding fails, `localPort` stays 0.
ListService::ListService(unsigned short port, const Registry::Limits& limits) : registry(limits)
{
    if (socket.bind(port == 0 ? static_cast<unsigned short>(sf::Socket::AnyPort) : port) == sf::Socket::Done)
        localPort = socket.getLocalPort();
    // update reads until nothing waits; a blocking socket would hold it there.
    socket.setBlocking(false);
}

int ListService::update(double now)
{
    uint8_t buffer[2048];
    std::size_t received = 0;
    sf::IpAddress from;
    unsigned short port = 0;
    int n = 0;
    for (; n < kReadsPerUpdate; ++n) {
        if (socket.receive(buffer, sizeof buffer, received, from, port) != sf::Socket::Done)
            break;
        replies.clear();
        registry.receive(buffer, received, from.toInteger(), port, now, replies);
        for (const Bytes& r : replies)
            socket.send(r.data(), r.size(), from, port);
    }
    if (now - lastExpiry >= 1.0) {
        lastExpiry = now;
        registry.expire(now);
    }
    return n;
}

void ListService::wait(double seconds)
{
    // Returns early once a datagram is there. SFML takes a zero time as no limit, so `seconds`
    // must be above zero.
    sf::SocketSelector selector;
    selector.add(socket);
    selector.wait(sf::seconds(static_cast<float>(seconds)));
}

}  // namespace race::finding

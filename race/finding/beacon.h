// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A host's side of finding races (a dedicated server, or a hosting game): it
// answers each FIND with one FOUND, never larger, and a server keeps its
// entry on a list alive. Its datagrams come and go through the race's own
// socket, so the address a game finds is the one it joins, and the one the
// list sees a server register from is the one it challenges.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <SFML/Network/IpAddress.hpp>

#include "race/finding/wire.h"

namespace race::finding {

class Beacon {
public:
    using Send = std::function<void(const Bytes&, const sf::IpAddress&, unsigned short)>;
    static constexpr int kAnswersPerSecond = 200;  // FOUNDs; a flood of FINDs beyond goes unanswered
    static constexpr int kUnansweredBeats = 3;     // heartbeats without a word from the list: it is said

    Beacon(HostKind kind, uint64_t instance, Send send);

    // What the host is now: asked at every answer and heartbeat.
    std::function<Listing()> listing;
    // The lines about the list (listed, full, silent).
    std::function<void(const std::string&)> say;

    // Registers with the list at that address from now on, at the next update.
    void listAt(const sf::IpAddress& address, unsigned short port);
    // A datagram of this protocol that reached the race's socket.
    void receive(const uint8_t* data, size_t size, const sf::IpAddress& from, unsigned short port, double now);
    // Heartbeats, on the host's clock (seconds).
    void update(double now);

    bool listed() const { return isListed; }
    long answered = 0;  // FOUNDs sent

private:
    void beat(double now);
    void tell(const std::string& line);
    std::string listText() const;

    HostKind kind;
    uint64_t instance;
    Send send;
    sf::IpAddress list = sf::IpAddress::None;
    unsigned short listPort = 0;
    uint64_t cookie = 0;
    double nextBeat = 0.0;
    int unanswered = 0;
    bool isListed = false, silenceSaid = false, fullSaid = false, echoed = false;
    double second = -1.0;
    int answersThisSecond = 0;
};

}  // namespace race::finding

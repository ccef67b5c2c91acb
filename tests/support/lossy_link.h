// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A network path as the tests want it: one direction of it, in process, on
// a clock the test drives. Each datagram sent may be lost, is delayed by a
// base time plus a jitter, may be held back further so that later ones
// overtake it, and may arrive twice. Everything is drawn from one seeded
// generator of our own (not the standard distributions, whose results differ
// between libraries), so a seed gives the same path on every machine.
#include <cstdint>
#include <queue>
#include <vector>

#include <SFML/Network/Packet.hpp>

struct LossyPath {
    double loss = 0.0;       // the share of datagrams lost, 0 to 1
    double delay = 0.0;      // seconds every datagram takes at least...
    double jitter = 0.0;     // ...give or take up to this much, evenly spread
    double reorder = 0.0;    // the share held back by `heldBack` more
    double heldBack = 0.1;   // seconds
    double duplicate = 0.0;  // the share that arrive twice, each copy delayed on its own
};

struct Datagram {
    std::vector<unsigned char> bytes;
    double sentAt = 0.0;
    double arrivesAt = 0.0;
    long number = 0;  // in the order sent, from 0 (a duplicate keeps its original's)

    sf::Packet packet() const;
};

class LossyLink {
public:
    LossyLink(const LossyPath& path, uint64_t seed);

    void send(const void* data, size_t size, double now);
    void send(const sf::Packet& packet, double now) { send(packet.getData(), packet.getDataSize(), now); }
    // Every datagram arrived by `now`, in the order they arrive (those due at
    // the same time in the order sent).
    std::vector<Datagram> receive(double now);
    size_t inFlight() const { return flying.size(); }

    long sent = 0, lost = 0, heldBack = 0, duplicated = 0;

private:
    double uniform();               // in [0, 1)
    double arrival(double sentAt);  // sets heldBackNow

    struct Flying {
        Datagram datagram;
        long order = 0;  // breaks ties: the one launched first arrives first
    };
    struct Later {
        bool operator()(const Flying& a, const Flying& b) const
        {
            const double at = a.datagram.arrivesAt, bt = b.datagram.arrivesAt;
            return at != bt ? at > bt : a.order > b.order;
        }
    };

    LossyPath path;
    uint64_t state;
    long launched = 0;
    bool heldBackNow = false;
    std::priority_queue<Flying, std::vector<Flying>, Later> flying;
};

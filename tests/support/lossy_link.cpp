// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/lossy_link.h"

#include <algorithm>

// Simulates one direction of a network on a clock the caller passes in. send draws a datagram's
// fate and arrival times from the seeded generator and queues what survives; receive takes off
// what is due, earliest first. The generator's state advances with each draw, so the order and
// number of draws are part of what a seed means.
sf::Packet Datagram::packet() const
{
    sf::Packet p;
    if (!bytes.empty())
        p.append(bytes.data(), bytes.size());
    return p;
}

LossyLink::LossyLink(const LossyPath& path, uint64_t seed) : path(path), state(seed) {}

double LossyLink::uniform()
{
    // splitmix64: small, fast, and the same numbers everywhere.
    state += 0x9e3779b97f4a7c15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);  // 53 bits
}

double LossyLink::arrival(double sentAt)
{
    // With delay 0.05, jitter 0.02 and a draw of 0.75, the spread is 0.01 and the trip 0.06 s.
    // Jitter wider than the delay is cut at zero, so nothing arrives before it was sent.
    const double spread = (2.0 * uniform() - 1.0) * path.jitter;
    const bool back = uniform() < path.reorder;
    heldBackNow = back;
    return sentAt + std::max(0.0, path.delay + spread) + (back ? path.heldBack : 0.0);
}

void LossyLink::send(const void* data, size_t size, double now)
{
    Datagram d;
    const auto* bytes = static_cast<const unsigned char*>(data);
    d.bytes.assign(bytes, bytes + size);
    d.sentAt = now;
    d.number = sent++;
    // Every draw is made whatever the rates, so that a seed loses the same
    // datagrams however much the others are delayed or doubled.
    const bool gone = uniform() < path.loss;
    const bool twice = uniform() < path.duplicate;
    const double first = arrival(now);
    const bool firstHeld = heldBackNow;
    const double second = arrival(now);
    const bool secondHeld = heldBackNow;
    if (gone) {
        ++lost;
        return;
    }
    if (twice) {
        ++duplicated;
        heldBack += secondHeld;
        Datagram copy = d;
        copy.arrivesAt = second;
        // The copy is queued before d is moved from below, and so wins a tie in arrival time.
        flying.push({std::move(copy), launched++});
    }
    heldBack += firstHeld;
    d.arrivesAt = first;
    flying.push({std::move(d), launched++});
}

std::vector<Datagram> LossyLink::receive(double now)
{
    std::vector<Datagram> due;
    while (!flying.empty() && flying.top().datagram.arrivesAt <= now) {
        due.push_back(flying.top().datagram);
        flying.pop();
    }
    return due;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/finding/registry.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "race/host.h"

namespace race::finding {

// Each datagram goes through receive to registration or query, which check the cookie it brings,
// draw on a token bucket for its source address and append their answers to `replies`. Cookies are
// worked out again from the key when checked, so nothing is stored for a source until it is
// listed. `entries` and `perAddressCount` change together, in registration and in expire, and must
// stay in step for the limit per address to hold.
Registry::Registry(const Limits& limits, uint64_t seed)
    : limits(limits),
      registrations(limits.registrationsPerSecond, limits.registrationsAtOnce),
      strangers(limits.strangerPagesPerSecond, limits.strangerPagesAtOnce),
      pages(limits.pagesPerSecond, limits.pagesAtOnce)
{
    std::random_device random;
    // A seed of 7 gives the key 7 and 8; without one, each half is put together from two 32-bit
    // random numbers.
    for (uint64_t& k : key)
        k = seed != 0 ? seed++ : (static_cast<uint64_t>(random()) << 32) | random();
}

bool Registry::Buckets::take(size_t slot, double now)
{
    Bucket& b = slots[slot % kSlots];
    // A slot not used yet starts full. After that it gains by the time passed, and a refusal keeps
    // the fraction: at 4 a second, an empty bucket asked every 0.1 s holds 0.4, then 0.8, then
    // 1.2, and the third is let through. A clock that steps back adds nothing.
    if (b.at < 0.0)
        b.tokens = most;
    else
        b.tokens = std::min(most, b.tokens + std::max(0.0, now - b.at) * perSecond);
    b.at = now;
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

uint64_t Registry::cookie(char kind, uint32_t address, unsigned short port, long epoch) const
{
    // The kind is hashed in, so a cookie given for a QUERY does not prove a REGISTER, nor the
    // other way round.
    const uint8_t bytes[11] = {static_cast<uint8_t>(kind),
                               static_cast<uint8_t>(address >> 24),
                               static_cast<uint8_t>(address >> 16),
                               static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address),
                               static_cast<uint8_t>(port >> 8),
                               static_cast<uint8_t>(port),
                               static_cast<uint8_t>(epoch >> 24),
                               static_cast<uint8_t>(epoch >> 16),
                               static_cast<uint8_t>(epoch >> 8),
                               static_cast<uint8_t>(epoch)};
    const uint64_t c = keyedHash(key, bytes, sizeof bytes);
    return c != 0 ? c : 1;  // 0 is "none"
}

bool Registry::proven(char kind, uint64_t given, uint32_t address, unsigned short port, double now) const
{
    if (given == 0)
        return false;
    // The epoch before counts too, or a cookie given just before the turn would fail at once. One
    // given at 119 s is of epoch 1: it still holds at 179 s (epoch 2) and no longer at 180 s
    // (epoch 3).
    const long epoch = static_cast<long>(std::floor(now / kCookieEpoch));
    return given == cookie(kind, address, port, epoch) || given == cookie(kind, address, port, epoch - 1);
}

size_t Registry::slotOf(uint32_t address) const
{
    const uint8_t bytes[5] = {'B', static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                              static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    return static_cast<size_t>(keyedHash(key, bytes, sizeof bytes));
}

void Registry::receive(const uint8_t* data, size_t size, uint32_t address, unsigned short port, double now,
                       std::vector<Bytes>& replies)
{
    switch (typeOf(data, size)) {
    case kRegister:
        registration(data, size, address, port, now, replies);
        return;
    case kQuery:
        query(data, size, address, now, replies);
        return;
    default:
        ++malformed;  // not ours, or what only a list sends
        return;
    }
}

void Registry::registration(const uint8_t* data, size_t size, uint32_t address, unsigned short port, double now,
                            std::vector<Bytes>& replies)
{
    const std::optional<Registration> r = readRegistration(data, size);
    if (!r) {
        ++malformed;
        return;
    }
    // Taken before the cookie is looked at, so unproven REGISTERs are limited too, and all the
    // ports of an address draw on one bucket.
    if (!registrations.take(slotOf(address), now)) {
        ++refusedRate;
        return;
    }
    const long epoch = static_cast<long>(std::floor(now / kCookieEpoch));
    // Every answer below carries the cookie of the present epoch, so a server that keeps beating
    // has a newer one before its old one lapses.
    const uint64_t current = cookie('R', address, port, epoch);
    if (!proven('R', r->cookie, address, port, now)) {
        // Nothing kept: only an answer from that address, smaller than the
        // REGISTER, which the sender must bring back.
        ++challenged;
        replies.push_back(challenge(current));
        return;
    }
    const Place place = placeOf(address, port);
    auto it = entries.find(place);
    // The limits are for new entries only: a listed server renews its entry even when the list is
    // full.
    if (it == entries.end()) {
        int& ofAddress = perAddressCount[address];
        if (entries.size() >= limits.maxEntries || ofAddress >= limits.perAddress) {
            // The lookup above made a count of 0 for an address with no entries; left there,
            // refused addresses would pile up in the map.
            if (ofAddress == 0)
                perAddressCount.erase(address);
            ++refusedFull;
            replies.push_back(listed({current, true}));
            return;
        }
        ++ofAddress;
        ++listedNew;
        it = entries.emplace(place, Stored()).first;
    }
    it->second.listing = r->listing;
    it->second.heardAt = now;
    replies.push_back(listed({current, false}));
}

void Registry::query(const uint8_t* data, size_t size, uint32_t address, double now, std::vector<Bytes>& replies)
{
    const std::optional<Query> q = readQuery(data, size);
    if (!q) {
        ++malformed;
        return;
    }
    // Port 0 stands in for the real one, so a game's cookie still holds when it asks from another
    // port.
    const bool known = proven('Q', q->cookie, address, 0, now);
    int wanted = known ? q->pages : 1;
    // Proven sources do not draw on this bucket, so QUERYs sent falsely in an address's name
    // cannot use up the pages of its proven ones.
    if (!known && !strangers.take(slotOf(address), now)) {
        ++strangersRefused;
        return;
    }
    ++queries;
    const long epoch = static_cast<long>(std::floor(now / kCookieEpoch));
    const uint64_t current = cookie('Q', address, 0, epoch);
    // The first place beyond the one named, which works even if that entry has gone since the last
    // page.
    auto it = entries.upper_bound(q->after);
    Place after = q->after;
    for (; wanted > 0; --wanted) {
        // Running out midway leaves the last page sent with `more` set, so the game can ask on
        // from its last place.
        if (known && !pages.take(slotOf(address), now))
            break;
        Page p;
        p.cookie = current;
        p.total = static_cast<uint32_t>(entries.size());
        p.after = after;
        size_t bytes = kPageHeader;
        // `it` lives outside the page loop: an entry that does not fit here opens the next page.
        // An empty list still gets one page, with total 0 and `more` false.
        for (; it != entries.end() && p.entries.size() < 255; ++it) {
            const size_t n = entrySize(it->second.listing);
            if (bytes + n > kPageSize)
                break;
            bytes += n;
            p.entries.push_back({it->first, it->second.listing});
        }
        p.more = it != entries.end();
        if (!p.entries.empty())
            after = p.entries.back().place;
        replies.push_back(page(p));
        ++pagesSent;
        if (!p.more)
            break;
    }
}

void Registry::expire(double now)
{
    for (auto it = entries.begin(); it != entries.end();) {
        if (now - it->second.heardAt <= limits.expireAfter) {
            ++it;
            continue;
        }
        const uint32_t address = addressOf(it->first);
        // The address must be read before the entry is erased, and its count goes with its last
        // entry.
        if (--perAddressCount[address] <= 0)
            perAddressCount.erase(address);
        it = entries.erase(it);
        ++expired;
    }
}

std::vector<Entry> Registry::all() const
{
    std::vector<Entry> out;
    out.reserve(entries.size());
    for (const auto& [place, stored] : entries)
        out.push_back({place, stored.listing});
    return out;
}

}  // namespace race::finding

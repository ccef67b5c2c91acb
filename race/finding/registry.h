// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of servers (what quorrel_list keeps), apart from its socket: fed
// each datagram with its source and the clock, it says what to answer.
//
// A server is listed only from an address it is shown to receive at: a
// REGISTER without a good cookie gets a CHALLENGE (a keyed hash of its
// address and port and the time), nothing is kept, and only a REGISTER that
// brings the cookie back lists it. So nobody can list an address that does
// not answer, a victim's say. Its heartbeats keep it listed; an entry not
// heard from for `expireAfter` goes.
//
// A game's QUERY is answered page by page, each PAGE at most three times the
// QUERY's size. A QUERY that does not prove its source (no cookie, or
// another address's) gets one page at most, so the list is no amplifier to
// a forged address; a PAGE carries the source's cookie, and one that brings
// it back gets up to kMostPages pages.
//
// Bounded: at most maxEntries entries and perAddress of one address; the
// rate of registrations and of strangers' queries is limited per source
// address, in a table of fixed size.
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "race/finding/wire.h"

namespace race::finding {

class Registry {
public:
    struct Limits {
        size_t maxEntries = 10000;
        int perAddress = 32;                       // entries of one address (its ports)
        double expireAfter = 3 * kHeartbeat + 5.0;  // seconds without a heartbeat
        // Per source address, a second and at once: REGISTERs (a server beats
        // every kHeartbeat seconds, perAddress of them, and their echoes),
        // single pages to unproven sources, and pages to proven ones.
        double registrationsPerSecond = 4.0, registrationsAtOnce = 40.0;
        double strangerPagesPerSecond = 5.0, strangerPagesAtOnce = 10.0;
        double pagesPerSecond = 50.0, pagesAtOnce = 100.0;
    };
    static constexpr double kCookieEpoch = 60.0;  // a cookie holds for one to two of these

    // `seed` makes the key the cookies and the rate table are hashed with
    // (tests that need to know which addresses share a slot); 0, a random one.
    explicit Registry(const Limits& limits, uint64_t seed = 0);

    // One datagram from address:port; the answers (to that source alone) are
    // appended to `replies`.
    void receive(const uint8_t* data, size_t size, uint32_t address, unsigned short port, double now,
                 std::vector<Bytes>& replies);
    // Lets the entries go that were not heard from for long enough.
    void expire(double now);

    size_t size() const { return entries.size(); }
    std::vector<Entry> all() const;

    const Limits limits;
    // What happened, for the list's lines and the benchmark.
    long listedNew = 0, expired = 0, challenged = 0, refusedFull = 0, refusedRate = 0;
    long queries = 0, pagesSent = 0, strangersRefused = 0, malformed = 0;

private:
    struct Stored {
        Listing listing;
        double heardAt = 0.0;
    };
    // Token buckets per source address, by a keyed hash of it into a table
    // of fixed size: an address shares its slot with a few others at worst,
    // and none can aim at another's.
    struct Bucket {
        double tokens = 0.0;
        double at = -1.0;
    };
    class Buckets {
    public:
        static constexpr size_t kSlots = 4096;
        Buckets(double perSecond, double most) : perSecond(perSecond), most(most) {}
        bool take(size_t slot, double now);

    private:
        std::array<Bucket, kSlots> slots{};
        double perSecond, most;
    };

    void registration(const uint8_t* data, size_t size, uint32_t address, unsigned short port, double now,
                      std::vector<Bytes>& replies);
    void query(const uint8_t* data, size_t size, uint32_t address, double now, std::vector<Bytes>& replies);
    uint64_t cookie(char kind, uint32_t address, unsigned short port, long epoch) const;
    bool proven(char kind, uint64_t given, uint32_t address, unsigned short port, double now) const;
    size_t slotOf(uint32_t address) const;

    uint64_t key[2];
    std::map<Place, Stored> entries;
    std::unordered_map<uint32_t, int> perAddressCount;
    Buckets registrations, strangers, pages;
};

}  // namespace race::finding

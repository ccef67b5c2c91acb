// SPDX-License-Identifier: GPL-3.0-or-later
// Datagrams of the finding protocol from a handful of senders, to a list of
// servers and to a host's beacon: never a crash; every answer goes to its
// sender alone and is no larger than the datagram it answers, but a PAGE,
// at most three times a QUERY; the list holds at most its bound. Whatever
// reads as a message of the protocol writes back to the same bytes.
// Input: records of [sender 0-3][length, 2 bytes big-endian][bytes...]; the
// sender byte's high bits also move the clock on (0 to 63 s, so that cookies
// and entries age).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "race/finding/beacon.h"
#include "race/finding/registry.h"
#include "race/finding/wire.h"

using namespace race::finding;

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// What reads as a message writes back as it came.
void readsBack(const uint8_t* data, size_t size)
{
    const Bytes given(data, data + size);
    if (const auto f = readFind(data, size))
        require(find(*f) == given);
    if (const auto f = readFound(data, size))
        require(found(*f) == given);
    if (const auto r = readRegistration(data, size))
        require(registration(*r) == given);
    if (const auto c = readChallenge(data, size))
        require(challenge(*c) == given);
    if (const auto l = readListed(data, size))
        require(listed(*l) == given);
    if (const auto q = readQuery(data, size))
        require(query(*q) == given);
    if (const auto p = readPage(data, size)) {
        require(page(*p) == given);
        require(size <= kPageSize);
    }
}

struct Fixture {
    Fixture()
        : list(limits()),
          beacon(HostKind::Server, 7, [this](const Bytes& b, const sf::IpAddress&, unsigned short p) {
              // Answers only to the datagram's sender, the list's heartbeats aside.
              require(p == answering || p == kListPort);
              require(p == kListPort || b.size() <= asked);
          })
    {
        beacon.listing = [] {
            Listing l;
            l.name = "FUZZ";
            l.fingerprint = "F1NG-3RPR-1NT0";
            return l;
        };
        beacon.say = [](const std::string&) {};
        beacon.listAt(sf::IpAddress(10, 0, 0, 1), kListPort);
    }
    static Registry::Limits limits()
    {
        Registry::Limits l;
        l.maxEntries = 8;
        l.perAddress = 3;
        return l;
    }
    Registry list;
    Beacon beacon;
    double now = 0.0;
    unsigned short answering = 0;
    size_t asked = 0;
    std::vector<Bytes> replies;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture f;
    size_t i = 0;
    while (i + 3 <= size) {
        const int sender = data[i] % 4;
        f.now += data[i] >> 2;
        const size_t length = std::min<size_t>((static_cast<size_t>(data[i + 1]) << 8) | data[i + 2], size - i - 3);
        const uint8_t* d = data + i + 3;
        i += 3 + length;
        readsBack(d, length);

        // Senders 0 and 1 share an address; 2 and 3 have one each. Sender 3
        // speaks from the list's address and port, to the beacon.
        const uint32_t address = 0x0a000002u + static_cast<uint32_t>(sender > 0 ? sender - 1 : 0);
        const unsigned short port = static_cast<unsigned short>(40000 + sender);
        f.replies.clear();
        f.list.receive(d, length, address, port, f.now, f.replies);
        const bool isQuery = typeOf(d, length) == kQuery;
        require(f.replies.size() <= static_cast<size_t>(isQuery ? kMostPages : 1));
        for (const Bytes& r : f.replies)
            require(isQuery ? r.size() <= 3 * length && r.size() <= kPageSize : r.size() <= length);
        require(f.list.size() <= f.list.limits.maxEntries);

        f.answering = sender == 3 ? kListPort : port;
        f.asked = length;
        f.beacon.receive(d, length, sender == 3 ? sf::IpAddress(10, 0, 0, 1) : sf::IpAddress(address), f.answering,
                         f.now);
        f.answering = 0;
        f.beacon.update(f.now);
        f.list.expire(f.now);
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding races: what a game asks to find hosts on its network and on a
// list, what hosts answer, and what a server tells its list. A protocol of
// its own beside the race's: every datagram starts with its type (0xF0 and
// above, which the peer link hands on unread: net/peerlink.h kPeerOther) and
// this protocol's version. Integers are big-endian; a text is a length byte
// and its bytes, printable ASCII.
//
// On the network (to the race ports, broadcast, or one host's):
//   FIND   (0xF0): nonce u64, then zeros to kFindSize.           128 bytes
//                  A shorter or longer FIND is not answered, so that an
//                  answer is never larger than its question.
//   FOUND  (0xF1): nonce u64 (the FIND's), instance u64 (the host's: one
//                  host seen at two addresses is one), kind u8 (0 a game,
//                  1 a server), the listing.                   25-108 bytes
// A server to its list (from its race port: the address players join):
//   REGISTER (0xF2): cookie u64 (0 at first, then the list's newest), the
//                  listing. Every kHeartbeat seconds.           16-99 bytes
//   CHALLENGE(0xF3): cookie u64: a REGISTER without a good cookie; the
//                  server sends its REGISTER again with it, which shows the
//                  list it receives there.                        10 bytes
//   LISTED (0xF4): cookie u64 (the newest, for the next heartbeats), full u8
//                  (1: not listed, the list is full).             11 bytes
// A game to a list:
//   QUERY  (0xF5): cookie u64 (0, or a PAGE's), after (address u32, port
//                  u16: the entry the pages start after; 0 from the first),
//                  pages u8 (1 to kMostPages), zeros to kQuerySize. 400 bytes
//   PAGE   (0xF6): cookie u64 (for this source's next queries), total u32
//                  (entries listed), after (address u32, port u16: as asked,
//                  or the previous page's last), more u8 (1: entries follow
//                  this page's last), count u8, then per entry: address u32,
//                  port u16, the listing. At most kPageSize bytes. 22-1200 bytes
// A listing: players u8, most u8 (the room), phase u8 (0 waiting, 1
// countdown, 2 racing, 3 results), name (1-20 bytes), fingerprint (0-64
// bytes: the server's key, empty while it has none).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "race/protocol.h"

namespace race::finding {

constexpr uint8_t kVersion = 1;

enum Type : uint8_t {
    kFind = 0xF0,
    kFound = 0xF1,
    kRegister = 0xF2,
    kChallenge = 0xF3,
    kListed = 0xF4,
    kQuery = 0xF5,
    kPage = 0xF6,
};

constexpr size_t kFindSize = 128;
constexpr size_t kQuerySize = 400;
constexpr size_t kPageSize = 3 * kQuerySize;  // an answer is at most three times its question
constexpr int kMostPages = 8;                 // pages a proven source gets for one query
constexpr size_t kMaxServerName = 20;
constexpr size_t kMaxFingerprint = 64;
constexpr double kHeartbeat = 10.0;  // seconds between a server's REGISTERs

// Where hosts are looked for on the network: the race's port and the next
// ones, where a second server on a machine goes.
constexpr unsigned short kFirstRacePort = 25565;
constexpr int kRacePorts = 16;
// A list's port, unless told otherwise.
constexpr unsigned short kListPort = 25564;

enum class RoundPhase : uint8_t { Waiting = 0, Countdown = 1, Racing = 2, Results = 3 };

struct Listing {
    int players = 0;
    int most = kMaxNumber;
    RoundPhase phase = RoundPhase::Waiting;
    std::string name;
    std::string fingerprint;
    bool operator==(const Listing& o) const
    {
        return players == o.players && most == o.most && phase == o.phase && name == o.name &&
               fingerprint == o.fingerprint;
    }
};

// A round as a listing tells it (none under way: waiting).
RoundPhase phaseOf(const RoundInfo& round, bool underWay);
// "WAITING", "COUNTDOWN", "RACING", "RESULTS".
const char* phaseText(RoundPhase phase);
// A text as a listing may carry it: printable ASCII, at most `most` bytes.
std::string listable(const std::string& text, size_t most);

using Bytes = std::vector<uint8_t>;

// The type of a datagram of this protocol and version, or 0.
uint8_t typeOf(const uint8_t* data, size_t size);

Bytes find(uint64_t nonce);
std::optional<uint64_t> readFind(const uint8_t* data, size_t size);

enum class HostKind : uint8_t { Game = 0, Server = 1 };
struct Found {
    uint64_t nonce = 0;
    uint64_t instance = 0;
    HostKind kind = HostKind::Game;
    Listing listing;
};
Bytes found(const Found& f);
std::optional<Found> readFound(const uint8_t* data, size_t size);

struct Registration {
    uint64_t cookie = 0;
    Listing listing;
};
Bytes registration(const Registration& r);
std::optional<Registration> readRegistration(const uint8_t* data, size_t size);

Bytes challenge(uint64_t cookie);
std::optional<uint64_t> readChallenge(const uint8_t* data, size_t size);

struct Listed {
    uint64_t cookie = 0;
    bool full = false;
};
Bytes listed(const Listed& l);
std::optional<Listed> readListed(const uint8_t* data, size_t size);

// An entry's place on a list: its address and port in one number, which
// orders the pages.
using Place = uint64_t;
inline Place placeOf(uint32_t address, unsigned short port)
{
    return (static_cast<uint64_t>(address) << 16) | port;
}
inline uint32_t addressOf(Place p)
{
    return static_cast<uint32_t>(p >> 16);
}
inline unsigned short portOf(Place p)
{
    return static_cast<unsigned short>(p & 0xffff);
}

struct Query {
    uint64_t cookie = 0;
    Place after = 0;
    int pages = 1;
};
Bytes query(const Query& q);
std::optional<Query> readQuery(const uint8_t* data, size_t size);

struct Entry {
    Place place = 0;
    Listing listing;
    bool operator==(const Entry& o) const { return place == o.place && listing == o.listing; }
};
struct Page {
    uint64_t cookie = 0;
    uint32_t total = 0;
    Place after = 0;
    bool more = false;
    std::vector<Entry> entries;
};
// The bytes an entry takes in a PAGE, and a PAGE's before its entries.
size_t entrySize(const Listing& l);
constexpr size_t kPageHeader = 22;
Bytes page(const Page& p);
std::optional<Page> readPage(const uint8_t* data, size_t size);

}  // namespace race::finding

// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/finding/wire.h"

#include <algorithm>

namespace race::finding {

namespace {

// Builds and parses the datagrams of the finding protocol, with a writing and a reading function
// for each type. Writing chains calls on a Writer, which starts with type and version and appends
// fields. Reading runs a Reader over the same fields in the same order; once its ok flag is false
// it stays so, and the caller gets a whole checked value or nothing. Field order and widths must
// therefore change on both sides together. The Writer does not check ranges: its caller must hand
// it values the Reader will take.
class Writer {
public:
    explicit Writer(uint8_t type) { bytes = {type, kVersion}; }
    Writer& u8(unsigned v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Writer& u(uint64_t v, int count)
    {
        // The highest byte goes first: port 25565, at the end of a place, is written as 0x63 0xDD.
        // Bits above count bytes are dropped.
        for (int i = count - 1; i >= 0; --i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Writer& text(const std::string& t)
    {
        // The length has one byte, so t may hold at most 255 bytes; Reader::listing accepts far
        // less, 20 for a name and 64 for a fingerprint.
        u8(static_cast<unsigned>(t.size()));
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    Writer& place(Place p) { return u(p, 6); }
    Writer& listing(const Listing& l)
    {
        u8(static_cast<unsigned>(l.players)).u8(static_cast<unsigned>(l.most)).u8(static_cast<unsigned>(l.phase));
        return text(l.name).text(l.fingerprint);
    }
    Bytes padded(size_t size)
    {
        // max keeps longer content whole, so this only adds zeros. The bytes are moved out, which
        // leaves the Writer spent.
        bytes.resize(std::max(size, bytes.size()), 0);
        return std::move(bytes);
    }
    Bytes bytes;
};

// Reads a datagram of one type whole: any field short, out of range or left
// over refuses it.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, uint8_t type) : data(data), size(size)
    {
        ok = typeOf(data, size) == type;
        // Past type and version. A datagram shorter than that has ok false, and u tests ok before
        // size - at, so the unsigned subtraction cannot wrap.
        at = 2;
    }
    bool u(uint64_t& v, int count)
    {
        if (!ok || size - at < static_cast<size_t>(count))
            return ok = false;
        v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 8) | data[at++];
        return true;
    }
    bool u8(int& v)
    {
        uint64_t w = 0;
        if (!u(w, 1))
            return false;
        v = static_cast<int>(w);
        return true;
    }
    // Printable ASCII of `least` to `most` bytes; `spaces` lets it hold spaces.
    bool text(std::string& t, size_t least, size_t most, bool spaces)
    {
        int n = 0;
        if (!u8(n) || static_cast<size_t>(n) < least || static_cast<size_t>(n) > most || size - at < static_cast<size_t>(n))
            return ok = false;
        t.assign(reinterpret_cast<const char*>(data + at), static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        // Bytes above 127 are refused whether char is signed or not: they come out either
        // negative, below the lower bound, or above 126.
        for (char c : t)
            if (c < (spaces ? 32 : 33) || c > 126)
                return ok = false;
        return true;
    }
    bool listing(Listing& l)
    {
        int phase = 0;
        // phase is checked as a number before the cast, so l.phase only takes one of the four
        // named values. A full room, with players equal to most, is accepted.
        if (!u8(l.players) || !u8(l.most) || !u8(phase) || phase > static_cast<int>(RoundPhase::Results) ||
            l.most < 1 || l.most > kMaxNumber || l.players > l.most)
            return ok = false;
        l.phase = static_cast<RoundPhase>(phase);
        if (!text(l.name, 1, kMaxServerName, true) || !text(l.fingerprint, 0, kMaxFingerprint, false))
            return false;
        // A name of spaces alone shows as nothing.
        return ok = l.name.find_first_not_of(' ') != std::string::npos;
    }
    // Everything read, and nothing left; or, for a padded datagram, only zeros.
    bool done(bool padding = false)
    {
        if (!ok)
            return false;
        if (!padding)
            return at == size;
        return std::all_of(data + at, data + size, [](uint8_t b) { return b == 0; });
    }

    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = false;
};

}  // namespace

RoundPhase phaseOf(const RoundInfo& round, bool underWay)
{
    if (!underWay || round.round == 0)
        return RoundPhase::Waiting;
    switch (round.phase) {
    case Phase::Countdown:
        return RoundPhase::Countdown;
    case Phase::Racing:
        return RoundPhase::Racing;
    case Phase::Results:
        return RoundPhase::Results;
    // A listing has no phase for a round that is over, so it is told as Waiting.
    case Phase::Over:
        break;
    }
    return RoundPhase::Waiting;
}

const char* phaseText(RoundPhase phase)
{
    switch (phase) {
    case RoundPhase::Countdown:
        return "COUNTDOWN";
    case RoundPhase::Racing:
        return "RACING";
    case RoundPhase::Results:
        return "RESULTS";
    case RoundPhase::Waiting:
        break;
    }
    return "WAITING";
}

std::string listable(const std::string& text, size_t most)
{
    std::string out;
    // Other bytes are dropped, not replaced, and do not count towards most: a, tab, b gives ab.
    // The result can be empty or all spaces, which Reader::listing refuses as a name.
    for (char c : text)
        if (c >= 32 && c <= 126 && out.size() < most)
            out.push_back(c);
    return out;
}

uint8_t typeOf(const uint8_t* data, size_t size)
{
    if (size < 2 || data[0] < kFind || data[0] > kPage || data[1] != kVersion)
        return 0;
    return data[0];
}

Bytes find(uint64_t nonce)
{
    return Writer(kFind).u(nonce, 8).padded(kFindSize);
}

std::optional<uint64_t> readFind(const uint8_t* data, size_t size)
{
    Reader r(data, size, kFind);
    uint64_t nonce = 0;
    // done(true) alone would pass a FIND of 10 bytes, which has no padding left to check; the size
    // test refuses it.
    if (size != kFindSize || !r.u(nonce, 8) || !r.done(true))
        return std::nullopt;
    return nonce;
}

Bytes found(const Found& f)
{
    return Writer(kFound).u(f.nonce, 8).u(f.instance, 8).u8(static_cast<unsigned>(f.kind)).listing(f.listing).bytes;
}

std::optional<Found> readFound(const uint8_t* data, size_t size)
{
    Reader r(data, size, kFound);
    Found f;
    int kind = 0;
    if (!r.u(f.nonce, 8) || !r.u(f.instance, 8) || !r.u8(kind) || kind > 1 || !r.listing(f.listing) || !r.done())
        return std::nullopt;
    f.kind = static_cast<HostKind>(kind);
    return f;
}

Bytes registration(const Registration& reg)
{
    return Writer(kRegister).u(reg.cookie, 8).listing(reg.listing).bytes;
}

std::optional<Registration> readRegistration(const uint8_t* data, size_t size)
{
    Reader r(data, size, kRegister);
    Registration reg;
    if (!r.u(reg.cookie, 8) || !r.listing(reg.listing) || !r.done())
        return std::nullopt;
    return reg;
}

Bytes challenge(uint64_t cookie)
{
    return Writer(kChallenge).u(cookie, 8).bytes;
}

std::optional<uint64_t> readChallenge(const uint8_t* data, size_t size)
{
    Reader r(data, size, kChallenge);
    uint64_t cookie = 0;
    if (!r.u(cookie, 8) || !r.done())
        return std::nullopt;
    return cookie;
}

Bytes listed(const Listed& l)
{
    return Writer(kListed).u(l.cookie, 8).u8(l.full ? 1 : 0).bytes;
}

std::optional<Listed> readListed(const uint8_t* data, size_t size)
{
    Reader r(data, size, kListed);
    Listed l;
    int full = 0;
    if (!r.u(l.cookie, 8) || !r.u8(full) || full > 1 || !r.done())
        return std::nullopt;
    l.full = full == 1;
    return l;
}

Bytes query(const Query& q)
{
    return Writer(kQuery).u(q.cookie, 8).place(q.after).u8(static_cast<unsigned>(q.pages)).padded(kQuerySize);
}

std::optional<Query> readQuery(const uint8_t* data, size_t size)
{
    Reader r(data, size, kQuery);
    Query q;
    if (size != kQuerySize || !r.u(q.cookie, 8) || !r.u(q.after, 6) || !r.u8(q.pages) || q.pages < 1 ||
        q.pages > kMostPages || !r.done(true))
        return std::nullopt;
    return q;
}

size_t entrySize(const Listing& l)
{
    // Place, three number bytes, then each text after its length byte. The longest entry is 6 + 3
    // + 1 + 20 + 1 + 64 = 95 bytes, so 12 of them fit in a PAGE after its 22-byte header.
    return 6 + 3 + 1 + l.name.size() + 1 + l.fingerprint.size();
}

Bytes page(const Page& p)
{
    Writer w(kPage);
    // With type and version this makes kPageHeader: 2 + 8 + 4 + 6 + 1 + 1 = 22. Nothing here holds
    // the page to kPageSize; the caller picks entries that fit.
    w.u(p.cookie, 8).u(p.total, 4).place(p.after).u8(p.more ? 1 : 0).u8(static_cast<unsigned>(p.entries.size()));
    for (const Entry& e : p.entries)
        w.place(e.place).listing(e.listing);
    return w.bytes;
}

std::optional<Page> readPage(const uint8_t* data, size_t size)
{
    Reader r(data, size, kPage);
    Page p;
    uint64_t total = 0;
    int more = 0, count = 0;
    if (size > kPageSize || !r.u(p.cookie, 8) || !r.u(total, 4) || !r.u(p.after, 6) || !r.u8(more) || more > 1 ||
        !r.u8(count))
        return std::nullopt;
    p.total = static_cast<uint32_t>(total);
    p.more = more == 1;
    // In order, each after the one before: the list's own order.
    Place last = p.after;
    // count is only what the sender says: the loop gives up at the first entry the bytes do not
    // hold. Strictly rising places rule out duplicates and let a reader's cursor move forward with
    // each entry.
    for (int i = 0; i < count; ++i) {
        Entry e;
        if (!r.u(e.place, 6) || !r.listing(e.listing) || e.place <= last)
            return std::nullopt;
        last = e.place;
        p.entries.push_back(std::move(e));
    }
    if (!r.done())
        return std::nullopt;
    return p;
}

}  // namespace race::finding

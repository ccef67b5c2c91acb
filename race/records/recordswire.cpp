// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/records/recordswire.h"

#include <cstring>

#include <sodium.h>

#include "race/protocol.h"

namespace records {

namespace {

// Follows the type byte in a greeting; decodeHello takes a server without it for something else.
constexpr char kMagic[4] = {'Q', 'R', 'E', 'C'};
// The whole text, dot included: "999999.9" is the longest that fits.
constexpr size_t kMaxTime = 8;

// Builds a body in `out`, starting with its type byte. Integers go out with the highest byte
// first, as Reader takes them, so the two must change together.
class Writer {
public:
    explicit Writer(Type type) { out.push_back(type); }
    void u8(unsigned v) { out.push_back(static_cast<uint8_t>(v)); }
    void u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    }
    void bytes(const uint8_t* data, size_t size) { out.insert(out.end(), data, data + size); }
    void text8(const std::string& s)
    {
        // A longer text is cut, since its length must fit the one byte before it: 300 would
        // otherwise go out as 44, and the reader would take the rest for the next field.
        const size_t n = std::min<size_t>(s.size(), 255);
        u8(static_cast<unsigned>(n));
        bytes(reinterpret_cast<const uint8_t*>(s.data()), n);
    }
    void text32(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    net::Bytes out;
};

// Reads a body; once short, every read after gives nothing and ok() is false.
class Reader {
public:
    // Keeps only the pointer, so the body must outlive the reader.
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool ok() const { return good; }
    // What the decoders ask last: it refuses a body with bytes left over as well as one too short.
    bool done() const { return good && at == size; }
    size_t left() const { return good ? size - at : 0; }
    unsigned u8()
    {
        if (!take(1))
            return 0;
        return data[at - 1];
    }
    uint32_t u32()
    {
        if (!take(4))
            return 0;
        const uint8_t* p = data + at - 4;
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    void bytes(uint8_t* into, size_t n)
    {
        // When the body is short, `into` is left as it was, so the caller has to look at ok() or
        // done() before using it.
        if (take(n))
            std::memcpy(into, data + at - n, n);
    }
    std::string text(size_t n)
    {
        if (!take(n))
            return {};
        return std::string(reinterpret_cast<const char*>(data + at - n), n);
    }
    // A missing length byte reads as 0, but the reader is already spoilt by then, so the empty
    // text can't pass for a real one.
    std::string text8() { return text(u8()); }
    std::string text32(size_t most)
    {
        const uint32_t n = u32();
        // A length over the limit spoils the reader before anything is copied, so a few bytes
        // claiming a huge text cost no memory.
        if (n > most) {
            good = false;
            return {};
        }
        return text(n);
    }

private:
    // Moves past n bytes if they are there; the callers then read them just behind `at`. Since
    // `at` never passes `size`, `size - at` can't wrap, where `at + n` could for a large n.
    bool take(size_t n)
    {
        if (!good || size - at < n) {
            good = false;
            return false;
        }
        at += n;
        return true;
    }
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool good = true;
};

// A line as a server writes one: printable, at most kMaxLine long.
bool usableLine(const std::string& s)
{
    if (s.size() > kMaxLine)
        return false;
    for (const char c : s)
        if (c < 32 || c > 126)
            return false;
    return true;
}

// As usableLine but for any length. A byte over 127 is refused whether char is signed (it is then
// negative, below 32) or not (above 126).
bool printable(const std::string& s)
{
    for (const char c : s)
        if (c < 32 || c > 126)
            return false;
    return true;
}

bool usableTime(const std::string& t)
{
    // "75.3" passes, its dot at 2 and its size 4. "75" has no dot, ".5" nothing before it, and
    // "75.30" is one too long for its dot.
    const size_t dot = t.find('.');
    return !t.empty() && t.size() <= kMaxTime && dot != std::string::npos && dot > 0 && dot + 2 == t.size() &&
           t.find_first_not_of("0123456789.") == std::string::npos;
}

void writeRow(Writer& w, const BoardRow& row)
{
    w.u32(static_cast<uint32_t>(row.place));
    w.u8(row.autopilot ? 1 : 0);
    w.text8(row.name);
    w.text8(row.time);
    w.text8(row.runId);
}

// Takes the fields in writeRow's order. The row is filled before it is checked, so on false its
// contents mean nothing.
bool readRow(Reader& r, BoardRow& row)
{
    const uint32_t place = r.u32();
    const unsigned autopilot = r.u8();
    row.name = r.text8();
    row.time = r.text8();
    row.runId = r.text8();
    row.place = static_cast<int>(place);
    row.autopilot = autopilot == 1;
    // The upper bound keeps the place within an int.
    return r.ok() && place >= 1 && place <= 0x7fffffff && autopilot <= 1 && race::usableName(row.name) &&
           usableTime(row.time) && usableRunId(row.runId);
}

void writeBoard(Writer& w, const Board& board)
{
    w.u32(board.seed);
    w.u32(static_cast<uint32_t>(board.ranked));
    // The count goes in one byte and readBoard refuses more than kTopRows, so further rows are
    // left out.
    const size_t count = std::min(board.top.size(), kTopRows);
    w.u8(static_cast<unsigned>(count));
    for (size_t i = 0; i < count; ++i)
        writeRow(w, board.top[i]);
    w.u8(board.yours ? 1 : 0);
    if (board.yours)
        writeRow(w, *board.yours);
}

bool readBoard(Reader& r, Board& board)
{
    board.seed = r.u32();
    const uint32_t ranked = r.u32();
    const unsigned count = r.u8();
    // Checked before the rows are made, so the count sizes nothing until it is known to be small.
    // A board of 3 ranked runs can't show 4 rows.
    if (!r.ok() || count > kTopRows || ranked > 0x7fffffff || count > ranked)
        return false;
    board.ranked = static_cast<int>(ranked);
    board.top.assign(count, BoardRow());
    // Places 1, 1, 3 pass, since equal times share one; 1, 3, 2 are refused.
    int before = 0;
    for (BoardRow& row : board.top) {
        // Fastest first: places never go down the board.
        if (!readRow(r, row) || row.place < before || row.place > board.ranked)
            return false;
        before = row.place;
    }
    const unsigned hasYours = r.u8();
    if (!r.ok() || hasYours > 1)
        return false;
    // The caller's board may hold a row from before, which must not outlive an answer without one.
    board.yours.reset();
    if (hasYours) {
        BoardRow row;
        if (!readRow(r, row) || row.place > board.ranked)
            return false;
        board.yours = row;
    }
    return true;
}

// What a signature covers: the context, then the answer's body before it.
net::Bytes signedMessage(const uint8_t* body, size_t size)
{
    // Less the closing NUL that sizeof counts. encodeAnswer signs and decodeAnswer verifies
    // through this one function, so both cover the same bytes.
    const size_t context = sizeof kSignedContext - 1;
    net::Bytes message(context + size);
    std::memcpy(message.data(), kSignedContext, context);
    // memcpy may not be given a null pointer even for no bytes, and an empty body may have one.
    if (size > 0)
        std::memcpy(message.data() + context, body, size);
    return message;
}

}  // namespace

// The length counts the body alone, not the header: a body of 300 bytes is preceded by 0, 0, 1,
// 44.
net::Bytes framed(const net::Bytes& body)
{
    net::Bytes out;
    out.reserve(kFrameHeader + body.size());
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The inverse of framed()'s header; `h` must have four bytes to read. The length is returned as it
// came, for the caller to bound.
uint32_t frameLength(const uint8_t* h)
{
    return static_cast<uint32_t>(h[0]) << 24 | static_cast<uint32_t>(h[1]) << 16 | static_cast<uint32_t>(h[2]) << 8 |
           h[3];
}

net::Bytes encodeRequest(const Request& q)
{
    Writer w(q.type);
    // The nonce comes straight after the type in every request; the answer repeats it, and
    // decodeAnswer compares the two.
    w.bytes(q.nonce.data(), q.nonce.size());
    switch (q.type) {
    case kAskBoard:
        w.u32(q.seed);
        w.u8(q.player ? 1 : 0);
        if (q.player)
            w.bytes(q.player->data(), q.player->size());
        break;
    case kAskGhost:
        w.text8(q.runId);
        break;
    case kSubmit:
        w.text32(q.ghostText);
        break;
    default:
        break;
    }
    return w.out;
}

// Fills `q` as it goes, so `q` is only good when this returns true. A body that ends early is
// mostly noticed at done(), since a spoilt reader hands out zeros and empty texts until then.
bool decodeRequest(const uint8_t* body, size_t size, Request& q, std::string& why)
{
    Reader r(body, size);
    const unsigned type = r.u8();
    r.bytes(q.nonce.data(), q.nonce.size());
    if (!r.ok()) {
        why = "a request shorter than its nonce";
        return false;
    }
    // May be a value that Type has no name for; the switch below works on the number and refuses
    // those.
    q.type = static_cast<Type>(type);
    switch (type) {
    case kAskDaily:
        break;
    case kAskBoard: {
        q.seed = r.u32();
        const unsigned has = r.u8();
        // Cleared first, so a request without a key doesn't keep one from an earlier use of `q`.
        q.player.reset();
        if (has == 1) {
            net::PublicKey key{};
            r.bytes(key.data(), key.size());
            q.player = key;
        } else if (has != 0) {
            why = "a board request whose key flag is neither 0 nor 1";
            return false;
        }
        break;
    }
    case kAskGhost:
        q.runId = r.text8();
        // Judged only if it was read whole; a cut id falls through to the wrong size below.
        if (r.ok() && !usableRunId(q.runId)) {
            why = "a ghost request for no run id";
            return false;
        }
        break;
    case kSubmit:
        // A ghost over kMaxGhostBytes spoils the reader, so it too is reported as the wrong size.
        q.ghostText = r.text32(kMaxGhostBytes);
        break;
    default:
        why = "a request of unknown type " + std::to_string(type);
        return false;
    }
    if (!r.done()) {
        why = "a request of type " + std::to_string(type) + " of the wrong size";
        return false;
    }
    return true;
}

net::Bytes encodeHello(const net::PublicKey& key, const std::string& build)
{
    Writer w(kHello);
    w.bytes(reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic);
    w.u8(kVersion);
    w.bytes(key.data(), key.size());
    // Cut here because decodeHello refuses a longer one.
    w.text8(build.substr(0, kMaxBuild));
    return w.out;
}

bool decodeHello(const uint8_t* body, size_t size, Hello& hello, std::string& why)
{
    Reader r(body, size);
    char magic[4] = {};
    const unsigned type = r.u8();
    r.bytes(reinterpret_cast<uint8_t*>(magic), sizeof magic);
    // Type and magic come before the version, so that some other service is told apart from a
    // records server of another version.
    if (!r.ok() || type != kHello || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        why = "it is no records server";
        return false;
    }
    hello.version = static_cast<int>(r.u8());
    // Checked before the key and the build are read, as another version may lay them out
    // differently. A greeting that ends before its version goes on to be called malformed.
    if (r.ok() && hello.version != kVersion) {
        why = "it speaks records protocol " + std::to_string(hello.version) + ", not " + std::to_string(kVersion);
        return false;
    }
    r.bytes(hello.key.data(), hello.key.size());
    hello.build = r.text8();
    if (!r.done() || hello.build.size() > kMaxBuild || !printable(hello.build)) {
        why = "its greeting is malformed";
        return false;
    }
    return true;
}

// Has neither nonce nor signature, unlike what encodeAnswer makes, so decodeAnswer reads it on a
// path of its own.
net::Bytes encodeFull(const std::string& line)
{
    Writer w(kFull);
    w.text8(oneLine(line));
    return w.out;
}

net::Bytes encodeAnswer(const Answer& a, const net::Identity& host)
{
    Writer w(a.type);
    w.bytes(a.nonce.data(), a.nonce.size());
    switch (a.type) {
    case kDaily:
        // The date has no length before it: decodeAnswer reads exactly 10 bytes, so a shorter one
        // is padded with spaces and a longer one cut.
        w.bytes(reinterpret_cast<const uint8_t*>(a.date.data()), std::min<size_t>(a.date.size(), 10));
        for (size_t i = a.date.size(); i < 10; ++i)
            w.u8(' ');
        w.u32(a.seed);
        break;
    case kBoard:
        writeBoard(w, a.board);
        break;
    case kGhost:
        w.text8(a.runId);
        w.text32(a.ghostText);
        break;
    case kSubmitted:
        w.u8(a.kept ? 1 : 0);
        w.u32(static_cast<uint32_t>(a.place));
        writeBoard(w, a.board);
        w.text8(oneLine(a.line));
        break;
    default:
        // Any other type, kRefused among them, carries one line and nothing more.
        w.text8(oneLine(a.line));
        break;
    }
    // Taken once the body is whole and put last, so it covers the type, the nonce and every field.
    // Anything written after this point would break it.
    const std::array<uint8_t, 64> signature = host.sign(signedMessage(w.out.data(), w.out.size()));
    w.bytes(signature.data(), signature.size());
    return w.out;
}

bool decodeAnswer(const uint8_t* body, size_t size, const net::PublicKey& key, const Nonce& nonce, Answer& a,
                  std::string& why)
{
    // A kFull has no nonce or signature to check, so it is taken before the size test below, which
    // a short one would fail. Only the type and the line are set from it.
    if (size >= 1 && body[0] == kFull) {
        Reader r(body + 1, size - 1);
        a.type = kFull;
        a.line = r.text8();
        if (!r.done() || !usableLine(a.line)) {
            why = "it sent a malformed refusal";
            return false;
        }
        return true;
    }
    // Room for the type, the nonce and the signature; it also keeps the subtraction below from
    // wrapping.
    if (size < 1 + nonce.size() + kSignatureSize) {
        why = "it sent an answer too short to be signed";
        return false;
    }
    const size_t signedSize = size - kSignatureSize;
    const net::Bytes signedPart = signedMessage(body, signedSize);
    // Nothing of the body is read into `a` until the signature holds for `key`.
    if (!net::sodiumReady() || crypto_sign_verify_detached(body + signedSize, signedPart.data(), signedPart.size(),
                                                           key.data()) != 0) {
        why = "its answer's signature does not hold";
        return false;
    }
    Reader r(body, signedSize);
    const unsigned type = r.u8();
    r.bytes(a.nonce.data(), a.nonce.size());
    // An older answer would still carry a good signature; the nonce ties this one to the request
    // just made.
    if (a.nonce != nonce) {
        why = "its answer is to another request";
        return false;
    }
    a.type = static_cast<Type>(type);
    // Tells whether the fields make sense; r.done() at the end tells whether they were all there
    // with nothing after them. Either failing refuses the answer, though `a` may be partly filled
    // by then.
    bool ok = true;
    switch (type) {
    case kDaily:
        a.date = r.text(10);
        a.seed = r.u32();
        ok = printable(a.date);
        break;
    case kBoard:
        ok = readBoard(r, a.board);
        break;
    case kGhost:
        a.runId = r.text8();
        a.ghostText = r.text32(kMaxGhostBytes);
        ok = usableRunId(a.runId);
        break;
    case kSubmitted: {
        const unsigned kept = r.u8();
        const uint32_t place = r.u32();
        // readBoard has to come first in this chain: the line after the board is read from where
        // it stops.
        ok = readBoard(r, a.board) && kept <= 1 && place >= 1 && place <= 0x7fffffff;
        a.kept = kept == 1;
        a.place = static_cast<int>(place);
        a.line = r.text8();
        ok = ok && usableLine(a.line);
        break;
    }
    case kRefused:
        a.line = r.text8();
        ok = usableLine(a.line);
        break;
    default:
        why = "it sent an answer of unknown type " + std::to_string(type);
        return false;
    }
    if (!ok || !r.done()) {
        why = "it sent a malformed answer of type " + std::to_string(type);
        return false;
    }
    return true;
}

// A hash of the whole text, 16 bytes written as 32 hex digits: the same file gets the same id, and
// one changed byte another.
std::string runIdOf(const std::string& ghostText)
{
    uint8_t hash[16];  // crypto_generichash_BYTES_MIN
    net::sodiumReady();
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const uint8_t*>(ghostText.data()), ghostText.size(),
                       nullptr, 0);
    return net::toHex(hash, sizeof hash);
}

// Lower case only, so "ab12" passes and "AB12" doesn't. decodeRequest asks this before an id goes
// any further, and the reading of rows and ghosts asks it of a server's ids.
bool usableRunId(const std::string& id)
{
    return !id.empty() && id.size() <= kMaxRunId && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Makes text that usableLine accepts. Each byte outside printable ASCII becomes a space, so a line
// break gives one and a two-byte UTF-8 letter two; what goes past kMaxLine is dropped.
std::string oneLine(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (out.size() >= kMaxLine)
            break;
        out += c >= 32 && c <= 126 ? c : ' ';
    }
    return out;
}

}  // namespace records

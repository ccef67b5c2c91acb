// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/protocol.h"

#include <algorithm>
#include <cmath>

namespace race {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kAngleSlack = 1e-3f;  // rounding at the ends of the ranges

// Bytes of each part, so that every size below reads as its fields.
constexpr size_t kHead = 2;  // type, version
// The wire sizes are summed by hand because decode compares them with the packet's real size; a
// field added to an encoder must be added here and to its decoder too.
constexpr size_t kU64 = 8, kF64 = 8, kU32 = 4, kF32 = 4, kU16 = 2, kU8 = 1;
constexpr size_t kTokenOnly = kHead + kU64;
// 2 + 8 + 4 + 4 + 12 + 8 = 38 bytes.
constexpr size_t kStateBytes = kTokenOnly + kU32 + kF32 + 3 * kF32 + 2 * kF32;
constexpr size_t kActionBytes = kTokenOnly + kU32;  // START, LEFT
constexpr size_t kPingBytes = kTokenOnly + kF64;
constexpr size_t kWelcomeBytes = kHead + 2 * kU64;
constexpr size_t kPongBytes = kTokenOnly + 2 * kF64;
// Runs up to and including the name's length byte: 2 + 8 + 1 = 11. The build's own length byte
// comes after the name and is added in decodeHello.
constexpr size_t kHelloFixed = kHead + kU64 + kU8;
constexpr size_t kJoinFixed = kTokenOnly + kU64 + kU8;
constexpr size_t kRosterFixed = kTokenOnly + kU8 + kU32 + kU8;
constexpr size_t kRoundFixed = kTokenOnly + kU32 + kU32 + kU8 + 2 * kF64 + kU8;
constexpr size_t kRoundEach = kU8 + kF32;
constexpr size_t kPlayersFixed = kTokenOnly + kF64 + kU8;
constexpr size_t kPlayersEach = kU8 + 3 * kF32 + 2 * kF32 + kU32;
// The fixed part is 23 bytes and each step 18, so an INPUTS of three steps is 23 + 54 = 77 bytes.
constexpr size_t kInputsFixed = kTokenOnly + kU32 + kU32 + kU32 + kU8;
constexpr size_t kInputsEach = kU8 + kU8 + 2 * kF32 + 2 * kF32;
constexpr size_t kRunBytes = kTokenOnly + kU32 + kU32 + 3 * kF32;
constexpr float kLongestMotion = 1.0e4f;  // pixels of mouse motion in one step
// A stick pushed fully over can come out a hair longer than 1 after rounding.
constexpr float kStickSlack = 1e-3f;

// Both ends are allowed; NaN and the infinities are refused whatever the range.
bool within(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

// Numbers start at 1. The decoders index seen[kMaxNumber + 1] with a number only after this test,
// which keeps the index inside the array; slot 0 stays unused.
bool validNumber(int n)
{
    return n >= 1 && n <= kMaxNumber;
}

bool inBox(const glm::vec3& p)
{
    return within(p.x, -kHalfExtent, kHalfExtent) && within(p.z, -kHalfExtent, kHalfExtent) &&
           within(p.y, kLowest, kHighest);
}

bool validAngles(float yaw, float pitch)
{
    return within(yaw, -kPi - kAngleSlack, kPi + kAngleSlack) &&
           within(pitch, -kPi / 2 - kAngleSlack, kPi / 2 + kAngleSlack);
}

// The host's clock starts at zero with the host.
bool validClock(double t)
{
    return std::isfinite(t) && t >= 0.0;
}

bool validRoundTime(float t)
{
    // The three marks are compared exactly, which works because a float crosses the wire with its
    // bits unchanged. Any other value has to be a real time.
    return t == kNotWon || t == kLeftRound || t == kLaggedOut || within(t, 0.0f, kLongestTime);
}

// Names go as their bytes after a one-byte length, not as sf::Packet's
// strings (whose four-byte length would let one packet claim gigabytes).
void putName(sf::Packet& p, const std::string& name)
{
    // A longer name is cut, not refused, so the length byte always agrees with the bytes that
    // follow and passes the decoder's limit.
    const size_t length = std::min(name.size(), kMaxName);
    p << static_cast<sf::Uint8>(length);
    p.append(name.data(), length);
}

// The high half goes first and Reader::u64 reads it first: 0x0000000100000002 travels as 1, then
// 2.
void putU64(sf::Packet& p, uint64_t v)
{
    p << static_cast<sf::Uint32>(v >> 32) << static_cast<sf::Uint32>(v & 0xffffffffu);
}

// Each packet starts with these two bytes, which decode reads before anything else, so their order
// and width have to stay the same across versions for a mismatch to be recognised.
sf::Packet head(Type type)
{
    sf::Packet p;
    p << static_cast<sf::Uint8>(type) << kVersion;
    return p;
}

sf::Packet withToken(Type type, uint64_t token)
{
    sf::Packet p = head(type);
    putU64(p, token);
    return p;
}

// Reads what decode needs from a copy of the packet; a read past the end
// leaves the packet invalid, which decode checks before using anything.
struct Reader {
    // A copy, since reading moves the packet's read position and decode is given a const one.
    sf::Packet in;

    uint64_t u64()
    {
        // The readers start from zero, so a failed read gives 0 rather than an indeterminate
        // value; the failure itself stays recorded in the packet.
        sf::Uint32 high = 0, low = 0;
        in >> high >> low;
        return (static_cast<uint64_t>(high) << 32) | low;
    }
    uint32_t u32()
    {
        sf::Uint32 v = 0;
        in >> v;
        return v;
    }
    int u8()
    {
        sf::Uint8 v = 0;
        in >> v;
        return v;
    }
    float f32()
    {
        float v = 0.0f;
        in >> v;
        return v;
    }
    double f64()
    {
        double v = 0.0;
        in >> v;
        return v;
    }
    glm::vec3 vec3()
    {
        glm::vec3 v;
        v.x = f32();
        v.y = f32();
        v.z = f32();
        return v;
    }
    // The count comes from a one-byte length, so the loop runs 255 times at most. The decoders
    // check it against the packet's size before calling.
    std::string bytes(int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>(u8());
        return s;
    }
};

// A fresh Message, so fields read before the fault was found do not reach the caller. kind keeps
// its default; only good() and the version check in decode set another.
Message bad(Type type, const char* why)
{
    Message m;
    m.type = type;
    m.why = why;
    return m;
}

// Marked Good before its fields are read: a decoder that then finds a fault must return bad()
// instead of this message.
Message good(Type type)
{
    Message m;
    m.kind = Message::Good;
    m.type = type;
    return m;
}

// HELLO, and JOIN (which has a token before the same fields).
Message decodeHello(Reader& r, size_t size, Type type)
{
    // JOIN ends after the name, while HELLO goes on with a build string, so the two share their
    // start but not their size checks.
    const size_t fixed = type == kJoin ? kJoinFixed : kHelloFixed;
    if (size < fixed)
        return bad(type, "wrong size");
    Message m = good(type);
    if (type == kJoin)
        m.token = r.u64();
    m.session = r.u64();
    const int length = r.u8();
    if (static_cast<size_t>(length) > kMaxName)
        return bad(type, "name too long");
    if (type == kJoin) {
        if (size != fixed + length)
            return bad(type, "wrong size");
        m.name = r.bytes(length);
        return m;
    }
    // Only a lower bound, as the build's length is not known yet: this makes sure its length byte
    // is there to read. The exact size is tested once that byte is known.
    if (size < fixed + length + kU8)
        return bad(type, "wrong size");
    m.name = r.bytes(length);
    const int buildLength = r.u8();
    if (static_cast<size_t>(buildLength) > kMaxBuild)
        return bad(type, "build too long");
    // With a name of 3 bytes and a build of 5, HELLO must be exactly 11 + 3 + 1 + 5 = 20 bytes.
    if (size != fixed + length + kU8 + buildLength)
        return bad(type, "wrong size");
    m.build = r.bytes(buildLength);
    return m;
}

// The count is checked first, then the exact size it implies, and only then are the steps read.
// One bad step refuses the whole packet, so the caller never gets part of a run of steps.
Message decodeInputs(Reader& r, size_t size)
{
    if (size < kInputsFixed)
        return bad(kInputs, "wrong size");
    Message m = good(kInputs);
    m.token = r.u64();
    m.inputs.round = r.u32();
    // go is signed but travels as its 32 bits unsigned; encodeInputs makes the opposite cast, so
    // negative values come through unchanged.
    m.inputs.go = static_cast<int32_t>(r.u32());
    m.inputs.first = r.u32();
    const int count = r.u8();
    if (m.inputs.round == 0)
        return bad(kInputs, "no round");
    if (count < 1 || count > kMaxSteps)
        return bad(kInputs, "bad count");
    if (size != kInputsFixed + count * kInputsEach)
        return bad(kInputs, "wrong size");
    for (int i = 0; i < count; ++i) {
        WireStep s;
        s.keys = r.u8();
        s.jumps = r.u8();
        s.motion.x = r.f32();
        s.motion.y = r.f32();
        s.walk.x = r.f32();
        s.walk.y = r.f32();
        // Only the four low bits may be set.
        if (s.keys > 15)
            return bad(kInputs, "unknown keys");
        if (s.jumps > kMaxJumps)
            return bad(kInputs, "too many jumps");
        if (!within(s.motion.x, -kLongestMotion, kLongestMotion) || !within(s.motion.y, -kLongestMotion, kLongestMotion))
            return bad(kInputs, "motion out of range");
        // Finiteness is tested first because a NaN length compares false with the limit and would
        // pass. The limit is on the length, not on each axis: (1, 1) has length 1.41 and is
        // refused.
        if (!std::isfinite(s.walk.x) || !std::isfinite(s.walk.y) || glm::length(s.walk) > 1.0f + kStickSlack)
            return bad(kInputs, "walk out of range");
        m.inputs.steps.push_back(s);
    }
    return m;
}

// The step count is not limited here, since only the receiver knows what it has sent;
// InputQueue::acknowledge ignores a count outside its queue.
Message decodeRun(Reader& r, size_t size)
{
    if (size != kRunBytes)
        return bad(kRun, "wrong size");
    Message m = good(kRun);
    m.token = r.u64();
    m.run.round = r.u32();
    m.run.steps = r.u32();
    m.run.position = r.vec3();
    if (m.run.round == 0)
        return bad(kRun, "no round");
    if (!inBox(m.run.position))
        return bad(kRun, "position outside the level");
    return m;
}

// Carries no token: after the two head bytes come the length and the text, so a build of 5 bytes
// makes a packet of 8.
Message decodeBuild(Reader& r, size_t size)
{
    if (size < kHead + kU8)
        return bad(kBuildIs, "wrong size");
    Message m = good(kBuildIs);
    const int length = r.u8();
    if (static_cast<size_t>(length) > kMaxBuild || size != kHead + kU8 + length)
        return bad(kBuildIs, "wrong size");
    m.build = r.bytes(length);
    return m;
}

// The size is fixed, so one comparison covers every read; the values are judged after all of them
// are in.
Message decodeState(Reader& r, size_t size)
{
    if (size != kStateBytes)
        return bad(kState, "wrong size");
    Message m = good(kState);
    m.token = r.u64();
    m.state.round = r.u32();
    m.state.time = r.f32();
    m.state.position = r.vec3();
    m.state.yaw = r.f32();
    m.state.pitch = r.f32();
    if (!within(m.state.time, 0.0f, kLongestTime))
        return bad(kState, "bad time");
    if (!inBox(m.state.position))
        return bad(kState, "position outside the level");
    if (!validAngles(m.state.yaw, m.state.pitch))
        return bad(kState, "angle out of range");
    return m;
}

Message decodeRoster(Reader& r, size_t size)
{
    if (size < kRosterFixed)
        return bad(kRoster, "wrong size");
    Message m = good(kRoster);
    m.token = r.u64();
    m.you = r.u8();
    m.serial = r.u32();
    const int count = r.u8();
    if (!validNumber(m.you))
        return bad(kRoster, "bad race number");
    if (count > kMaxNumber)
        return bad(kRoster, "too many players");
    bool seen[kMaxNumber + 1] = {};
    // The size the entries read so far account for. Names of 3 and 4 bytes take it from 16 to 21
    // to 27, and the packet must then be exactly 27 bytes.
    size_t expected = kRosterFixed;
    for (int i = 0; i < count; ++i) {
        // Each entry's length decides where the next begins: never read past the end.
        if (size < expected + 2 * kU8)
            return bad(kRoster, "wrong size");
        RosterEntry e;
        e.number = r.u8();
        const int length = r.u8();
        // Raised before the name is read, so that the size test below covers the name's bytes.
        expected += 2 * kU8 + length;
        if (!validNumber(e.number))
            return bad(kRoster, "bad race number");
        if (seen[e.number])
            return bad(kRoster, "a number twice");
        seen[e.number] = true;
        if (length == 0 || static_cast<size_t>(length) > kMaxName)
            return bad(kRoster, "bad name length");
        if (size < expected)
            return bad(kRoster, "wrong size");
        e.name = r.bytes(length);
        // A host sends names as shown, so anything else is not a host's.
        if (!usableName(e.name))
            return bad(kRoster, "unusable name");
        m.roster.push_back(e);
    }
    // Bytes left over after the last entry refuse the packet as well.
    if (size != expected)
        return bad(kRoster, "wrong size");
    return m;
}

// The fixed fields are all read before any is judged, which the size test above them allows. No
// players is a valid list of 36 bytes; four make 36 + 4 * 5 = 56.
Message decodeRound(Reader& r, size_t size)
{
    if (size < kRoundFixed)
        return bad(kRound, "wrong size");
    Message m = good(kRound);
    m.token = r.u64();
    m.round.round = r.u32();
    m.round.seed = r.u32();
    const int phase = r.u8();
    m.round.go = r.f64();
    m.round.hostTime = r.f64();
    const int count = r.u8();
    // Tested as a number before the cast, so that no value above Phase::Over becomes a Phase. A
    // phase added after Over would be refused here until this limit moves.
    if (phase > static_cast<int>(Phase::Over))
        return bad(kRound, "unknown phase");
    m.round.phase = static_cast<Phase>(phase);
    if (!validClock(m.round.go) || !validClock(m.round.hostTime))
        return bad(kRound, "bad clock");
    if (count > kMaxNumber)
        return bad(kRound, "too many players");
    if (size != kRoundFixed + count * kRoundEach)
        return bad(kRound, "wrong size");
    bool seen[kMaxNumber + 1] = {};
    for (int i = 0; i < count; ++i) {
        RoundEntry e;
        e.number = r.u8();
        e.time = r.f32();
        if (!validNumber(e.number))
            return bad(kRound, "bad race number");
        if (seen[e.number])
            return bad(kRound, "a number twice");
        seen[e.number] = true;
        if (!validRoundTime(e.time))
            return bad(kRound, "bad time");
        m.round.players.push_back(e);
    }
    return m;
}

// Three players make 19 + 3 * 25 = 94 bytes. As in the other lists, one bad or repeated entry
// refuses the whole packet.
Message decodePlayers(Reader& r, size_t size)
{
    if (size < kPlayersFixed)
        return bad(kPlayers, "wrong size");
    Message m = good(kPlayers);
    m.token = r.u64();
    m.hostTime = r.f64();
    const int count = r.u8();
    if (!validClock(m.hostTime))
        return bad(kPlayers, "bad clock");
    if (count > kMaxRelayed)
        return bad(kPlayers, "too many players");
    if (size != kPlayersFixed + count * kPlayersEach)
        return bad(kPlayers, "wrong size");
    bool seen[kMaxNumber + 1] = {};
    for (int i = 0; i < count; ++i) {
        RelayedPlayer p;
        p.number = r.u8();
        p.position = r.vec3();
        p.yaw = r.f32();
        p.pitch = r.f32();
        // Signed, sent as unsigned bits like go in INPUTS.
        p.step = static_cast<int32_t>(r.u32());
        if (!validNumber(p.number))
            return bad(kPlayers, "bad race number");
        if (seen[p.number])
            return bad(kPlayers, "a number twice");
        seen[p.number] = true;
        if (!inBox(p.position))
            return bad(kPlayers, "position outside the level");
        if (!validAngles(p.yaw, p.pitch))
            return bad(kPlayers, "angle out of range");
        m.players.push_back(p);
    }
    return m;
}

}  // namespace

// Checks in order the head, the version, the size and the values. A message is of use only when
// its kind is Good; otherwise why holds the reason, or version the sender's version.
Message decode(const sf::Packet& packet)
{
    Reader r{packet};
    const int typeByte = r.u8(), version = r.u8();
    if (!r.in)
        return bad(kHello, "too short");
    // Comes before the type is looked at, since another version may number its types or lay out
    // its fields differently.
    if (version != kVersion) {
        Message m;
        m.kind = Message::OtherVersion;
        m.version = version;
        return m;
    }
    const Type type = static_cast<Type>(typeByte);
    // The whole packet's size, with the two head bytes already read, which is why the sizes above
    // all count kHead.
    const size_t size = packet.getDataSize();
    Message m;
    // Switches on the raw byte, so a value that is no Type ends in default.
    switch (typeByte) {
    case kHello:
    case kJoin:
        m = decodeHello(r, size, type);
        break;
    case kState:
        m = decodeState(r, size);
        break;
    case kStart:
    case kLeft:
        if (size != kActionBytes)
            return bad(type, "wrong size");
        m = good(type);
        m.token = r.u64();
        m.serial = r.u32();
        // Serials count from 1 on the wire, so encodeStart and encodeLeft must be given one that
        // is not 0.
        if (m.serial == 0)
            return bad(type, "no serial");
        break;
    case kBye:
        if (size != kTokenOnly)
            return bad(type, "wrong size");
        m = good(type);
        m.token = r.u64();
        break;
    case kPing:
        if (size != kPingBytes)
            return bad(type, "wrong size");
        m = good(type);
        m.token = r.u64();
        m.sentAt = r.f64();
        // May be negative, unlike hostTime: it is the sender's own clock, with no promise that it
        // starts at zero.
        if (!std::isfinite(m.sentAt))
            return bad(type, "bad clock");
        break;
    case kWelcome:
        if (size != kWelcomeBytes)
            return bad(type, "wrong size");
        m = good(type);
        // The session comes before the token here, the reverse of JOIN, so this cannot be read
        // like the packets that open with a token.
        m.session = r.u64();
        m.token = r.u64();
        break;
    case kVersionIs:
    case kFull:
        if (size != kHead)
            return bad(type, "wrong size");
        m = good(type);
        break;
    case kRoster:
        m = decodeRoster(r, size);
        break;
    case kRound:
        m = decodeRound(r, size);
        break;
    case kPlayers:
        m = decodePlayers(r, size);
        break;
    case kInputs:
        m = decodeInputs(r, size);
        break;
    case kRun:
        m = decodeRun(r, size);
        break;
    case kBuildIs:
        m = decodeBuild(r, size);
        break;
    case kPong:
        if (size != kPongBytes)
            return bad(type, "wrong size");
        m = good(type);
        m.token = r.u64();
        m.sentAt = r.f64();
        m.hostTime = r.f64();
        if (!std::isfinite(m.sentAt) || !validClock(m.hostTime))
            return bad(type, "bad clock");
        break;
    default:
        return bad(type, "unknown type");
    }
    // Every size was checked before reading; this only guards against a check
    // that missed, so that a half-read packet is never taken.
    if (m.kind == Message::Good && (!r.in || !r.in.endOfPacket()))
        return bad(type, "wrong size");
    return m;
}

// The build follows the name in the same form, a length byte and then the bytes, cut at kMaxBuild
// so that decodeHello accepts it.
sf::Packet encodeHello(uint64_t session, const std::string& name, const std::string& build)
{
    sf::Packet p = head(kHello);
    putU64(p, session);
    putName(p, name);
    const size_t length = std::min(build.size(), kMaxBuild);
    p << static_cast<sf::Uint8>(length);
    p.append(build.data(), length);
    return p;
}

sf::Packet encodeInputs(uint64_t token, const InputRun& inputs)
{
    sf::Packet p = withToken(kInputs, token);
    // The count travels in one byte, so kMaxSteps must not go over 255. An empty run would be sent
    // with count 0, which decodeInputs refuses; InputQueue::pending gives no run at all in that
    // case.
    const size_t count = std::min(inputs.steps.size(), static_cast<size_t>(kMaxSteps));
    p << static_cast<sf::Uint32>(inputs.round) << static_cast<sf::Uint32>(inputs.go)
      << static_cast<sf::Uint32>(inputs.first) << static_cast<sf::Uint8>(count);
    for (size_t i = 0; i < count; ++i) {
        const WireStep& s = inputs.steps[i];
        p << static_cast<sf::Uint8>(s.keys) << static_cast<sf::Uint8>(s.jumps) << s.motion.x << s.motion.y << s.walk.x
          << s.walk.y;
    }
    return p;
}

// run.steps is the number of steps taken, not the number of the last one, and the position is the
// one after that last step.
sf::Packet encodeRun(uint64_t token, const RunAck& run)
{
    sf::Packet p = withToken(kRun, token);
    p << static_cast<sf::Uint32>(run.round) << static_cast<sf::Uint32>(run.steps) << run.position.x << run.position.y
      << run.position.z;
    return p;
}

sf::Packet encodeBuild(const std::string& build)
{
    sf::Packet p = head(kBuildIs);
    const size_t length = std::min(build.size(), kMaxBuild);
    p << static_cast<sf::Uint8>(length);
    p.append(build.data(), length);
    return p;
}

// The order of the fields is the whole format: nothing in the packet names them, so a swap of two
// floats here would be read by decodeState without any error unless it broke a range.
sf::Packet encodeState(uint64_t token, const PlayerState& s)
{
    sf::Packet p = withToken(kState, token);
    p << static_cast<sf::Uint32>(s.round) << s.time << s.position.x << s.position.y << s.position.z << s.yaw
      << s.pitch;
    return p;
}

sf::Packet encodeJoin(uint64_t token, uint64_t session, const std::string& name)
{
    sf::Packet p = withToken(kJoin, token);
    putU64(p, session);
    putName(p, name);
    return p;
}

sf::Packet encodeStart(uint64_t token, uint32_t serial)
{
    sf::Packet p = withToken(kStart, token);
    p << static_cast<sf::Uint32>(serial);
    return p;
}

sf::Packet encodeLeft(uint64_t token, uint32_t serial)
{
    sf::Packet p = withToken(kLeft, token);
    p << static_cast<sf::Uint32>(serial);
    return p;
}

sf::Packet encodePing(uint64_t token, double sentAt)
{
    sf::Packet p = withToken(kPing, token);
    p << sentAt;
    return p;
}

// Only the token, 10 bytes in all.
sf::Packet encodeBye(uint64_t token)
{
    return withToken(kBye, token);
}

sf::Packet encodeWelcome(uint64_t session, uint64_t token)
{
    sf::Packet p = head(kWelcome);
    putU64(p, session);
    putU64(p, token);
    return p;
}

// The head is the whole message: its version byte tells a reader of another version what it is
// talking to, through the OtherVersion result of decode.
sf::Packet encodeVersion()
{
    return head(kVersionIs);
}

sf::Packet encodeFull()
{
    return head(kFull);
}

// The lists below are cut at their limits rather than sent whole: a packet
// over a limit would be refused entire by every joiner.
sf::Packet encodeRoster(uint64_t token, int you, uint32_t done, const std::vector<RosterEntry>& roster)
{
    sf::Packet p = withToken(kRoster, token);
    const size_t count = std::min(roster.size(), static_cast<size_t>(kMaxNumber));
    // done is what decodeRoster hands over as the message's serial.
    p << static_cast<sf::Uint8>(you) << static_cast<sf::Uint32>(done) << static_cast<sf::Uint8>(count);
    for (size_t i = 0; i < count; ++i) {
        p << static_cast<sf::Uint8>(roster[i].number);
        // The name must satisfy usableName, as shownName's results are meant to: decodeRoster
        // refuses the whole roster for a single name that does not.
        putName(p, roster[i].name);
    }
    return p;
}

// The times go out unchecked, but decodeRound takes only the three marks or a time from 0 to
// kLongestTime.
sf::Packet encodeRound(uint64_t token, const RoundInfo& round)
{
    sf::Packet p = withToken(kRound, token);
    const size_t count = std::min(round.players.size(), static_cast<size_t>(kMaxNumber));
    p << static_cast<sf::Uint32>(round.round) << static_cast<sf::Uint32>(round.seed)
      << static_cast<sf::Uint8>(round.phase) << round.go << round.hostTime << static_cast<sf::Uint8>(count);
    for (size_t i = 0; i < count; ++i)
        p << static_cast<sf::Uint8>(round.players[i].number) << round.players[i].time;
    return p;
}

sf::Packet encodePlayers(uint64_t token, double hostTime, const std::vector<RelayedPlayer>& players)
{
    sf::Packet p = withToken(kPlayers, token);
    // Limited by kMaxRelayed, not by kMaxNumber as the roster and the round are. Players past the
    // limit are left out without a word.
    const size_t count = std::min(players.size(), static_cast<size_t>(kMaxRelayed));
    p << hostTime << static_cast<sf::Uint8>(count);
    for (size_t i = 0; i < count; ++i) {
        const RelayedPlayer& r = players[i];
        p << static_cast<sf::Uint8>(r.number) << r.position.x << r.position.y << r.position.z << r.yaw << r.pitch
          << static_cast<sf::Uint32>(r.step);
    }
    return p;
}

// sentAt goes before hostTime, as in decode; both are doubles, so a swap would often pass the
// checks there.
sf::Packet encodePong(uint64_t token, double sentAt, double hostTime)
{
    sf::Packet p = withToken(kPong, token);
    p << sentAt << hostTime;
    return p;
}

// Takes 1 to kMaxName characters of printable ASCII with at least one that is not a space.
bool usableName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxName)
        return false;
    bool printed = false;
    for (const char c : name) {
        // Bytes from 128 up are refused on every platform: they are negative where char is signed
        // and above 126 where it is not.
        if (c < 32 || c > 126)
            return false;
        printed = printed || c != ' ';
    }
    return printed;
}

// An unusable name gives way to one made from the number: an empty name with number 3 is shown as
// PLAYER 3.
std::string shownName(const std::string& name, int number)
{
    return usableName(name) ? name : "PLAYER " + std::to_string(number);
}

// host and port are written only on success and why only on failure, so the caller's earlier
// values survive a bad text.
bool parseHostPort(const std::string& text, std::string& host, unsigned short& port, std::string& why)
{
    // The last colon splits the text, so a:b:80 gives the name a:b, which the character test then
    // refuses; IPv6 addresses fail in the same way.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        why = "not HOST:PORT";
        return false;
    }
    const std::string name = text.substr(0, colon), number = text.substr(colon + 1);
    // 253 characters is the longest a DNS name can be when written out.
    if (name.size() > 253 || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                                 std::string::npos) {
        why = "not a host name or address";
        return false;
    }
    // The order matters: std::stoul throws on text with no digits, so emptiness and the characters
    // are tested before it runs, and five digits, 99999 at most, cannot overflow it. Leading zeros
    // pass, so 00080 is port 80, while 0 and 65536 are refused.
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(number) < 1 || std::stoul(number) > 65535) {
        why = "not a port from 1 to 65535";
        return false;
    }
    host = name;
    port = static_cast<unsigned short>(std::stoul(number));
    return true;
}

}  // namespace race

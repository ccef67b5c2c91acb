// SPDX-License-Identifier: GPL-3.0-or-later
// The race's packets (version 3): each comes back as sent, at the size its
// fields make, and anything a game or a host could not have sent is refused
// whole.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "race/protocol.h"

using namespace race;

namespace {

// Used as yaw and, halved, as pitch at the very edge of what decode takes: yaw of plus or minus
// this value must pass, while 3.15 and -3.2 are refused further down.
constexpr float kPiF = 3.14159265358979f;
// These overwrite single fields of good packets. A NaN fails every ordered comparison, so a range
// check written as "refuse if below or above" would let it through; the NaN cases below catch
// that.
const float nanF = std::numeric_limits<float>::quiet_NaN(), infF = std::numeric_limits<float>::infinity();
const double nanD = std::numeric_limits<double>::quiet_NaN(), infD = std::numeric_limits<double>::infinity();

// Copies the packet's raw contents, header included, so an index into the result is the byte
// offset the tests below count with.
std::vector<uint8_t> bytesOf(const sf::Packet& p)
{
    const auto* data = static_cast<const uint8_t*>(p.getData());
    return std::vector<uint8_t>(data, data + p.getDataSize());
}

// Uses append, which adds the bytes as they are; the packet's own << operators would encode each
// value instead. No bytes give an empty packet, itself one of the malformed cases.
sf::Packet packetOf(const std::vector<uint8_t>& bytes)
{
    sf::Packet p;
    p.append(bytes.data(), bytes.size());
    return p;
}

// A packet's bytes with one value (at its byte offset) replaced; floats go as
// the packet writes them, in the machine's order.
template <typename T>
sf::Packet with(const sf::Packet& packet, size_t offset, T value)
{
    // The type of `value` decides how many bytes are replaced, so a literal must match its field:
    // -0.5f for a four-byte time, -1.0 for an eight-byte one, 0u for a round. Nothing checks the
    // bounds: offset plus that size must lie within the packet.
    std::vector<uint8_t> bytes = bytesOf(packet);
    std::memcpy(&bytes[offset], &value, sizeof value);
    return packetOf(bytes);
}

// Fixes the type at one byte. Passed straight to with(), a plain 33 would be an int and overwrite
// the three bytes after it as well.
sf::Packet withByte(const sf::Packet& packet, size_t offset, uint8_t value)
{
    return with(packet, offset, value);
}

// Counts and name lengths inside the packet stay as they were, so the result is longer than its
// own fields say unless the caller corrects them with withByte.
sf::Packet plusBytes(const sf::Packet& packet, const std::vector<uint8_t>& more)
{
    std::vector<uint8_t> bytes = bytesOf(packet);
    bytes.insert(bytes.end(), more.begin(), more.end());
    return packetOf(bytes);
}

// `count` must not exceed the packet's size: the subtraction is unsigned and would wrap to a huge
// length. As with plusBytes, counts inside the packet are left alone.
sf::Packet lessBytes(const sf::Packet& packet, size_t count)
{
    std::vector<uint8_t> bytes = bytesOf(packet);
    bytes.resize(bytes.size() - count);
    return packetOf(bytes);
}

// Its two 32-bit halves differ, so a decoder that swapped them, or dropped one, gives another
// token.
constexpr uint64_t kToken = 0xfedcba9876543210ull;

// Sits on the limits decode must still accept: x at -256, height at 500 (500.5 is refused), yaw at
// minus pi and pitch straight up. The round is the largest 32-bit value, which a signed or
// narrower field would spoil.
PlayerState sampleState()
{
    PlayerState s;
    s.round = 4294967295u;
    s.time = 61.25f;
    s.position = glm::vec3(-256.0f, 500.0f, 255.5f);
    s.yaw = -kPiF;
    s.pitch = kPiF / 2;
    return s;
}

// The players are out of numerical order, so a decoder that sorted them would fail. Their times
// cover a zero, a real time and both marks, kNotWon and kLeftRound, which go in the same field as
// the times.
RoundInfo sampleRound()
{
    RoundInfo r;
    r.round = 7;
    r.seed = 4294967295u;
    r.phase = Phase::Racing;
    r.go = 1234.5;
    r.hostTime = 1300.125;
    r.players = {{1, 0.0f}, {32, kNotWon}, {5, kLeftRound}, {9, 57.25f}};
    return r;
}

// Numbers run down from 32, so they stay distinct and in range for any count up to 32. Seven
// players are 32 to 26, with x from 0 to 60, height from -100 to -94 and yaw from -1.5 to 1.5, all
// within what decode accepts.
std::vector<RelayedPlayer> samplePlayers(int count)
{
    std::vector<RelayedPlayer> players;
    for (int i = 0; i < count; ++i)
        players.push_back({32 - i, glm::vec3(10.0f * i, -100.0f + i, 256.0f), 0.5f * i - 1.5f, -kPiF / 2, 100 * i - 180});
    return players;
}

// Every number once, with names of three lengths: 12 characters for number 1, two for P2 to P9,
// three for P10 to P32. The size expected of the full roster is built from these.
std::vector<RosterEntry> fullRoster()
{
    std::vector<RosterEntry> roster;
    for (int n = 1; n <= kMaxNumber; ++n)
        roster.push_back({n, n == 1 ? "TWELVE CHARS" : "P" + std::to_string(n)});
    return roster;
}

// Every field, so that a decoder that fills the wrong one is caught too.
void expectSame(const Message& got, const Message& want, const char* name)
{
    // A failed ASSERT returns from this function only, so a refused packet reports its reason,
    // skips the field comparisons and lets the caller's loop go on to the next case.
    ASSERT_EQ(got.kind, Message::Good) << name << ": " << got.why;
    EXPECT_EQ(got.type, want.type) << name;
    EXPECT_EQ(got.token, want.token) << name;
    EXPECT_EQ(got.session, want.session) << name;
    EXPECT_EQ(got.name, want.name) << name;
    EXPECT_EQ(got.serial, want.serial) << name;
    EXPECT_EQ(got.state, want.state) << name;
    EXPECT_EQ(got.sentAt, want.sentAt) << name;
    EXPECT_EQ(got.hostTime, want.hostTime) << name;
    EXPECT_EQ(got.you, want.you) << name;
    EXPECT_EQ(got.roster, want.roster) << name;
    EXPECT_EQ(got.round, want.round) << name;
    EXPECT_EQ(got.players, want.players) << name;
    EXPECT_EQ(got.build, want.build) << name;
    EXPECT_EQ(got.inputs, want.inputs) << name;
    EXPECT_EQ(got.run, want.run) << name;
}

// Each step stays within its limits whatever the count: keys run 0 to 15 (16 is refused), jumps 0
// to 2, and the walk (0.6, -0.8) has length 1, the longest allowed. `go` is negative to show that
// its sign survives.
InputRun sampleInputs(int count)
{
    InputRun in;
    in.round = 4294967295u;
    in.go = -7;
    in.first = 123456;
    for (int i = 0; i < count; ++i)
        in.steps.push_back({i % 16, i % 3, glm::vec2(-1.5f * i, 2.25f), glm::vec2(0.6f, -0.8f)});
    return in;
}

// Everything but kind and type keeps Message's defaults. A case then sets only what its packet
// carries, and expectSame also finds any other field the decoder touched.
Message expected(Type type)
{
    Message m;
    m.kind = Message::Good;
    m.type = type;
    return m;
}

}  // namespace

// Each case pairs an encoded packet with a size added up by hand and the message wanted back. The
// size is worked out apart from the encoder, so a field that both encoder and decoder got wrong in
// the same way still shows if it changes the length.
TEST(RaceProtocol, EveryTypeRoundTripsAtItsDocumentedSize)
{
    struct Case {
        const char* name;
        sf::Packet packet;
        size_t size;
        Message want;
    };
    std::vector<Case> cases;
    // `fill` is taken as auto because every lambda has a type of its own. It runs at once, before
    // the message is copied into the case, so lambdas that capture locals by reference are done
    // with them here.
    auto add = [&](const char* name, sf::Packet packet, size_t size, Type type, auto fill) {
        Message m = expected(type);
        fill(m);
        cases.push_back({name, packet, size, m});
    };
    // Sixteen bytes before the build: type and version 2, session 8, name length 1, "ANNA" 4,
    // build length 1. The build adds its 11 characters, 27 in all.
    add("hello, a build", encodeHello(9, "ANNA", "1.2 abc gcc"), 16 + 11, kHello, [](Message& m) {
        m.session = 9;
        m.name = "ANNA";
        m.build = "1.2 abc gcc";
    });
    // 120 is the longest build accepted; the same packet with 121 is refused among the malformed
    // ones.
    add("hello, the longest build", encodeHello(9, "", std::string(120, 'b')), 12 + 120, kHello, [](Message& m) {
        m.session = 9;
        m.build = std::string(120, 'b');
    });
    // The fixed part is 23 bytes: header 2, token 8, round, go and first 4 each, count 1. A step
    // is 18: keys and jumps a byte each, then four floats. Three steps make 77 bytes.
    add("inputs", encodeInputs(kToken, sampleInputs(3)), 23 + 3 * 18, kInputs, [](Message& m) {
        m.token = kToken;
        m.inputs = sampleInputs(3);
    });
    // 64 steps are the most one packet may hold, 1175 bytes; 65 are refused below.
    add("inputs, the most", encodeInputs(kToken, sampleInputs(64)), 23 + 64 * 18, kInputs, [](Message& m) {
        m.token = kToken;
        m.inputs = sampleInputs(64);
    });
    add("run", encodeRun(kToken, {12, 345, glm::vec3(20.5f, 61.0f, -30.25f)}), 30, kRun, [](Message& m) {
        m.token = kToken;
        m.run = {12, 345, glm::vec3(20.5f, 61.0f, -30.25f)};
    });
    add("build", encodeBuild("0.9 other"), 3 + 9, kBuildIs, [](Message& m) { m.build = "0.9 other"; });
    // An empty build is still sent as its zero length byte and is good, unlike an empty name in a
    // roster.
    add("build, none", encodeBuild(""), 3, kBuildIs, [](Message&) {});
    // With no build given, the zero length byte still goes at the end: 12 bytes and the four of
    // the name.
    add("hello", encodeHello(0x0123456789abcdefull, "ANNA"), 16, kHello, [](Message& m) {
        m.session = 0x0123456789abcdefull;
        m.name = "ANNA";
    });
    add("hello, nameless", encodeHello(1, ""), 12, kHello, [](Message& m) { m.session = 1; });
    // A name from the network is only shown when usable; the packet still carries it.
    add("hello, unprintable name", encodeHello(2, std::string("\x01\x7f\xff", 3)), 15, kHello, [](Message& m) {
        m.session = 2;
        m.name = std::string("\x01\x7f\xff", 3);
    });
    add("hello, longest name", encodeHello(3, "TWELVE CHARS"), 24, kHello, [](Message& m) {
        m.session = 3;
        m.name = "TWELVE CHARS";
    });
    // JOIN has the token ahead of the session and no build: 2 + 8 + 8 + 1 is 19, and the name's
    // four bytes make 23.
    add("join", encodeJoin(kToken, 0x0123456789abcdefull, "ANNA"), 23, kJoin, [](Message& m) {
        m.token = kToken;
        m.session = 0x0123456789abcdefull;
        m.name = "ANNA";
    });
    add("join, nameless", encodeJoin(kToken, 1, ""), 19, kJoin, [](Message& m) {
        m.token = kToken;
        m.session = 1;
    });
    add("join, longest name", encodeJoin(kToken, 3, "TWELVE CHARS"), 31, kJoin, [](Message& m) {
        m.token = kToken;
        m.session = 3;
        m.name = "TWELVE CHARS";
    });
    add("state", encodeState(kToken, sampleState()), 38, kState, [](Message& m) {
        m.token = kToken;
        m.state = sampleState();
    });
    // With sampleState this covers both ends of x, height, yaw and pitch, so an exclusive
    // comparison at either end would fail. The time is kLongestTime itself, which must pass where
    // 2.0e6 does not.
    PlayerState latest;
    latest.time = kLongestTime;
    latest.position = glm::vec3(256.0f, -100.0f, -256.0f);
    latest.yaw = kPiF;
    latest.pitch = -kPiF / 2;
    add("state at the box's other corner", encodeState(1, latest), 38, kState, [&](Message& m) {
        m.token = 1;
        m.state = latest;
    });
    // Serial 1 is the lowest accepted, as 0 is refused in both START and LEFT; the LEFT case after
    // this takes the highest.
    add("start", encodeStart(kToken, 1), 14, kStart, [](Message& m) {
        m.token = kToken;
        m.serial = 1;
    });
    add("left", encodeLeft(kToken, 4294967295u), 14, kLeft, [](Message& m) {
        m.token = kToken;
        m.serial = 4294967295u;
    });
    add("bye", encodeBye(~0ull), 10, kBye, [](Message& m) { m.token = ~0ull; });
    // The sending time may be negative: decode asks only that it be finite. The host time in a
    // PONG, by contrast, must not be below zero.
    add("ping", encodePing(kToken, -12.0625), 18, kPing, [](Message& m) {
        m.token = kToken;
        m.sentAt = -12.0625;
    });
    // Two eight-byte values side by side, made different so that reading the token as the session
    // would show.
    add("welcome", encodeWelcome(0x1111222233334444ull, kToken), 18, kWelcome, [](Message& m) {
        m.session = 0x1111222233334444ull;
        m.token = kToken;
    });
    // VERSION and FULL are the header alone, with no token, so the message wanted has nothing set
    // beyond its type.
    add("version", encodeVersion(), 2, kVersionIs, [](Message&) {});
    add("full", encodeFull(), 2, kFull, [](Message&) {});
    // Number 3 comes before 1, so the order sent must be the order received. Each entry is a
    // number, a length and the name: 2 + 5 for CAROL and 2 + 8 for PLAYER 1, after 16 fixed bytes.
    const std::vector<RosterEntry> two = {{3, "CAROL"}, {1, "PLAYER 1"}};
    add("roster", encodeRoster(kToken, 3, 77, two), 16 + 7 + 10, kRoster, [&](Message& m) {
        m.token = kToken;
        m.you = 3;
        m.serial = 77;
        m.roster = two;
    });
    // 16 fixed bytes, two for each of the 32 entries, then the names: one of 12, eight of 2 and
    // twenty-three of 3, 177 in all. Serial 0 is good here, unlike in START and LEFT.
    add("roster, every number", encodeRoster(kToken, 32, 0, fullRoster()), 16 + 2 * 32 + 12 + 8 * 2 + 23 * 3,
        kRoster, [](Message& m) {
            m.token = kToken;
            m.you = 32;
            m.roster = fullRoster();
        });
    // The fixed 36 bytes are header 2, token 8, round 4, seed 4, phase 1, go 8, host time 8 and
    // count 1. Each player adds a number and a float, so four make 56.
    add("round", encodeRound(kToken, sampleRound()), 36 + 4 * 5, kRound, [](Message& m) {
        m.token = kToken;
        m.round = sampleRound();
    });
    RoundInfo empty;
    empty.phase = Phase::Results;
    add("round, nobody in it", encodeRound(kToken, empty), 36, kRound, [&](Message& m) {
        m.token = kToken;
        m.round = empty;
    });
    // 70000 does not fit in 16 bits: a round number cut to that width would come back as 4464.
    RoundInfo over;
    over.round = 70000;
    over.phase = Phase::Over;
    add("round, over", encodeRound(kToken, over), 36, kRound, [&](Message& m) {
        m.token = kToken;
        m.round = over;
    });
    // 19 bytes come first: header 2, token 8, host time 8, count 1. A player takes 25: the number
    // 1, five floats 20, and 4 for the last field. Seven, the most one packet may hold, make 194.
    add("players", encodePlayers(kToken, 99.5, samplePlayers(7)), 19 + 7 * 25, kPlayers, [](Message& m) {
        m.token = kToken;
        m.hostTime = 99.5;
        m.players = samplePlayers(7);
    });
    add("players, none", encodePlayers(kToken, 0.0, {}), 19, kPlayers, [](Message& m) { m.token = kToken; });
    add("pong", encodePong(kToken, 3.25, 4000.75), 26, kPong, [](Message& m) {
        m.token = kToken;
        m.sentAt = 3.25;
        m.hostTime = 4000.75;
    });

    for (const Case& c : cases) {
        EXPECT_EQ(c.packet.getDataSize(), c.size) << c.name;
        expectSame(decode(c.packet), c.want, c.name);
    }
}

// A round trip cannot show an encoder and a decoder that share one mistake, such as the same wrong
// byte order. Here the bytes themselves are spelled out.
TEST(RaceProtocol, IntegersAreBigEndianAndNamesAreTheirBytes)
{
    // A u64 as two u32, the high one first; a name as a length byte and its bytes.
    EXPECT_EQ(bytesOf(encodeStart(0x0102030405060708ull, 0x090a0b0c)),
              (std::vector<uint8_t>{12, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The last 0 is the length of a build that was not given; the 2 before 'B' is the length of
    // the name.
    EXPECT_EQ(bytesOf(encodeHello(0xa0b0c0d0e0f00010ull, "BO")),
              (std::vector<uint8_t>{10, 5, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x00, 0x10, 2, 'B', 'O', 0}));
    // A step: keys, jumps, then the floats; the level's GO as a signed 32 bits.
    const std::vector<uint8_t> inputs = bytesOf(encodeInputs(0, {1, -2, 3, {{0xf, 2, {}, {}}}}));
    // Bytes 10 to 24: round 1, go -2 as ff ff ff fe, first 3, one step, keys 15 and jumps 2. The
    // slice stops at 25, where the floats begin, since their bytes depend on the machine.
    EXPECT_EQ(std::vector<uint8_t>(inputs.begin() + 10, inputs.begin() + 25),
              (std::vector<uint8_t>{0, 0, 0, 1, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 3, 1, 0xf, 2}));
    RoundInfo r;
    r.round = 0x01020304;
    r.seed = 0x05060708;
    r.phase = Phase::Results;
    const std::vector<uint8_t> round = bytesOf(encodeRound(0, r));
    // The slice covers round, seed and the phase byte, 2 for Results, and stops before the two
    // doubles.
    EXPECT_EQ(std::vector<uint8_t>(round.begin() + 10, round.begin() + 19),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 2}));
    // With no entries the packet ends at its count, so the rest after the token can be compared
    // whole: you, the serial in four bytes, and 0.
    const std::vector<uint8_t> roster = bytesOf(encodeRoster(0, 5, 0x0a0b0c0d, {}));
    EXPECT_EQ(std::vector<uint8_t>(roster.begin() + 10, roster.end()), (std::vector<uint8_t>{5, 10, 11, 12, 13, 0}));
}

// The encoders cut without reporting it: the entries at the front are kept and the rest dropped.
// Decoding the result shows that the count was cut along with the list.
TEST(RaceProtocol, ListsAndNamesAreCutAtTheirLimitsWhenSent)
{
    // A list over its limit would make a packet every joiner refuses.
    std::vector<RosterEntry> tooMany = fullRoster();
    // A 33rd entry has to reuse a number, as only 1 to 32 are valid. Had it been sent, decode
    // would have refused the whole roster.
    tooMany.push_back({1, "EXTRA"});
    Message m = decode(encodeRoster(kToken, 1, 0, tooMany));
    ASSERT_EQ(m.kind, Message::Good) << m.why;
    EXPECT_EQ(m.roster, fullRoster());

    // Nine players go in and the first seven come out, numbers 32 to 26; 25 and 24 are dropped.
    m = decode(encodePlayers(kToken, 1.0, samplePlayers(9)));
    ASSERT_EQ(m.kind, Message::Good) << m.why;
    EXPECT_EQ(m.players, samplePlayers(7));

    // Thirteen characters lose their last, the S, and the length byte must say 12 for the packet
    // to decode.
    m = decode(encodeHello(1, "THIRTEEN CHRS"));
    ASSERT_EQ(m.kind, Message::Good) << m.why;
    EXPECT_EQ(m.name, "THIRTEEN CHR");
}

// Many cases take a packet that would decode and spoil one thing in it, so that the refusal can be
// put down to that. When a packet's layout changes, the offsets used here must change with it, or
// a case may be refused for some other reason than its name tells.
TEST(RaceProtocol, MalformedPacketsAreRefusedWhole)
{
    const sf::Packet state = encodeState(kToken, sampleState());
    const sf::Packet roster = encodeRoster(kToken, 3, 0, {{3, "CAROL"}, {1, "ANNA"}});
    const sf::Packet join = encodeJoin(kToken, 1, "ANNA");
    const sf::Packet round = encodeRound(kToken, sampleRound());
    const sf::Packet players = encodePlayers(kToken, 99.5, samplePlayers(2));
    const sf::Packet ping = encodePing(kToken, 1.0), pong = encodePong(kToken, 1.0, 2.0);
    // Byte offsets. STATE: time 14, x 18, y 22, z 26, yaw 30, pitch 34.
    // ROSTER: you 10, done 11, count 15, then number, length, name (CAROL: 16, 17, 18-22; ANNA: 23, 24, 25-28).
    // ROUND: phase 18, go 19, host time 27, count 35, then number and time from 36 (5 each).
    // JOIN: session 10, name length 18.
    // PLAYERS: host time 10, count 18, then number, x, y, z, yaw, pitch from 19 (21 each).
    // PING: sent at 10. PONG: sent at 10, host time 18.
    std::vector<uint8_t> thirtyThree = {kRoster, kVersion, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 33};
    // Three bytes an entry: number, length 1 and 'A'. The size thus agrees with the count of 33 at
    // byte 15. The last entry repeats number 1, since 33 would be out of range anyway.
    for (int n = 1; n <= 33; ++n)
        for (uint8_t b : {uint8_t(n <= 32 ? n : 1), uint8_t(1), uint8_t('A')})
            thirtyThree.push_back(b);
    // Starts from an empty round, whose last byte, 35, is the count. Each entry added is a number
    // and four zero bytes, a time of 0 in either byte order.
    std::vector<uint8_t> roundOf33 = bytesOf(encodeRound(kToken, RoundInfo{}));
    roundOf33[35] = 33;
    for (int n = 1; n <= 33; ++n)
        for (uint8_t b : {uint8_t(n <= 32 ? n : 1), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0)})
            roundOf33.push_back(b);
    const sf::Packet inputs = encodeInputs(kToken, sampleInputs(2));
    const sf::Packet run = encodeRun(kToken, {1, 2, glm::vec3(0.0f)});
    // The count at byte 22 is raised to 65 and the missing step is taken from a one-step packet,
    // from byte 23 on. Count and size then agree, so the limit on steps is what is left to refuse
    // it.
    std::vector<uint8_t> sixtyFiveSteps = bytesOf(encodeInputs(kToken, sampleInputs(64)));
    sixtyFiveSteps[22] = 65;
    const std::vector<uint8_t> oneStep = bytesOf(encodeInputs(kToken, sampleInputs(1)));
    sixtyFiveSteps.insert(sixtyFiveSteps.end(), oneStep.begin() + 23, oneStep.end());
    // Built like the 65 steps: count at 18, one player's bytes from 19. The player added is number
    // 1, which the other seven (32 to 26) do not use, so no repeated number can be the cause.
    std::vector<uint8_t> eightPlayers = bytesOf(encodePlayers(kToken, 1.0, samplePlayers(7)));
    eightPlayers[18] = 8;
    const std::vector<uint8_t> oneMore = bytesOf(encodePlayers(kToken, 1.0, {{1, glm::vec3(0.0f), 0.0f, 0.0f}}));
    eightPlayers.insert(eightPlayers.end(), oneMore.begin() + 19, oneMore.end());

    struct Case {
        const char* name;
        sf::Packet packet;
    };
    // Where a length or count is raised past its limit, bytes are added to match: "ANNA" plus nine
    // letters makes the 13 its length byte claims. Other cases leave size and count at odds on
    // purpose. The stick walk becomes (0.9, -0.8), whose squares add up to 1.45, past 1, though
    // each part alone is in range.
    const Case cases[] = {
        {"empty", packetOf({})},
        {"type only", packetOf({kStart})},
        {"unknown type", packetOf({99, kVersion})},
        {"a peer link type", packetOf({2, kVersion})},
        {"a type of version 1", withByte(state, 0, 3)},
        {"start, long", plusBytes(encodeStart(1, 1), {0})},
        {"start, short", lessBytes(encodeStart(1, 1), 1)},
        {"start, serial 0", encodeStart(1, 0)},
        {"left, short", lessBytes(encodeLeft(1, 1), 1)},
        {"left, of version 2's size", lessBytes(encodeLeft(1, 1), 4)},
        {"left, serial 0", encodeLeft(1, 0)},
        {"join, short", lessBytes(encodeJoin(1, 1, ""), 1)},
        {"join, name longer than its length", plusBytes(join, {'X'})},
        {"join, name shorter than its length", lessBytes(join, 1)},
        {"join, thirteen characters", withByte(plusBytes(encodeJoin(1, 1, "TWELVE CHARS"), {'S'}), 18, 13)},
        {"bye, short", lessBytes(encodeBye(1), 8)},
        {"ping, long", plusBytes(ping, {0})},
        {"welcome, short", lessBytes(encodeWelcome(1, 2), 1)},
        {"version, long", plusBytes(encodeVersion(), {2})},
        {"full, long", plusBytes(encodeFull(), {0})},
        {"pong, short", lessBytes(pong, 1)},
        {"state, long", plusBytes(state, {0})},
        {"state, short", lessBytes(state, 1)},
        {"hello, no name length", lessBytes(encodeHello(1, ""), 1)},
        {"hello, name shorter than its length", lessBytes(encodeHello(1, "ANNA"), 1)},
        {"hello, name longer than its length", plusBytes(encodeHello(1, "ANNA"), {'X'})},
        {"hello, thirteen characters", withByte(plusBytes(encodeHello(1, "TWELVE CHARS"), {'S'}), 10, 13)},
        {"state, of version 2's size", lessBytes(state, 2)},
        {"state, NaN x", with(state, 18, nanF)},
        {"state, infinite height", with(state, 22, infF)},
        {"state, beyond the walls", with(state, 26, -256.5f)},
        {"state, far below", with(state, 22, -100.5f)},
        {"state, far above", with(state, 22, 500.5f)},
        {"state, huge", with(state, 18, 3.0e38f)},
        {"state, negative time", with(state, 14, -0.5f)},
        {"state, NaN time", with(state, 14, nanF)},
        {"state, time past the longest", with(state, 14, 2.0e6f)},
        {"state, yaw beyond pi", with(state, 30, 3.15f)},
        {"state, NaN yaw", with(state, 30, nanF)},
        {"state, pitch beyond the vertical", with(state, 34, -1.58f)},
        {"ping, NaN", with(ping, 10, nanD)},
        {"ping, infinite", with(ping, 10, -infD)},
        {"pong, NaN sent at", with(pong, 10, nanD)},
        {"pong, negative host time", with(pong, 18, -1.0)},
        {"pong, infinite host time", with(pong, 18, infD)},
        {"roster, you 0", withByte(roster, 10, 0)},
        {"roster, you 33", withByte(roster, 10, 33)},
        {"roster, number 0", withByte(roster, 16, 0)},
        {"roster, number 33", withByte(roster, 16, 33)},
        {"roster, a number twice", withByte(roster, 23, 3)},
        {"roster, empty name", packetOf({kRoster, kVersion, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0})},
        {"roster, all spaces", withByte(withByte(withByte(withByte(roster, 25, ' '), 26, ' '), 27, ' '), 28, ' ')},
        {"roster, a control character", withByte(roster, 19, '\n')},
        {"roster, name length past the end", withByte(roster, 17, 12)},
        {"roster, thirteen characters", plusBytes(withByte(roster, 24, 13), {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'})},
        {"roster, fewer players than its count", withByte(roster, 15, 3)},
        {"roster, more players than its count", withByte(roster, 15, 1)},
        {"roster, of version 2's size", lessBytes(withByte(roster, 15, 0), 4 + 17)},
        {"roster, a byte after the last", plusBytes(roster, {0})},
        {"roster, 33 players", packetOf(thirtyThree)},
        {"round, phase 4", withByte(round, 18, 4)},
        {"round, NaN GO", with(round, 19, nanD)},
        {"round, GO before the clock began", with(round, 19, -1.0)},
        {"round, infinite host time", with(round, 27, infD)},
        {"round, negative host time", with(round, 27, -0.5)},
        {"round, count above the size", withByte(round, 35, 5)},
        {"round, count below the size", withByte(round, 35, 3)},
        {"round, a byte after the last", plusBytes(round, {0})},
        {"round, 33 players", packetOf(roundOf33)},
        {"round, number 0", withByte(round, 36, 0)},
        {"round, number 33", withByte(round, 36, 33)},
        {"round, a number twice", withByte(round, 41, 1)},
        {"round, a time between the marks", with(round, 37, -0.5f)},
        {"round, a time below the marks", with(round, 42, -4.0f)},
        {"round, NaN time", with(round, 47, nanF)},
        {"round, infinite time", with(round, 52, infF)},
        {"players, 8 of them", packetOf(eightPlayers)},
        {"players, count above the size", withByte(players, 18, 3)},
        {"players, count below the size", withByte(players, 18, 1)},
        {"players, NaN host time", with(players, 10, nanD)},
        {"players, negative host time", with(players, 10, -2.0)},
        {"players, number 0", withByte(players, 19, 0)},
        {"players, number 33", withByte(players, 44, 33)},
        {"players, a number twice", withByte(players, 44, 32)},
        {"players, beyond the walls", with(players, 20, 300.0f)},
        {"players, NaN height", with(players, 49, nanF)},
        {"players, yaw beyond pi", with(players, 32, -3.2f)},
        {"players, pitch beyond the vertical", with(players, 61, 1.6f)},
        // INPUTS: round 10, go 14, first 18, count 22, then per step keys,
        // jumps, motion x y, walk x y (23, 24, 25, 29, 33, 37).
        {"inputs, round 0", with(inputs, 10, 0u)},
        {"inputs, no step", withByte(lessBytes(inputs, 2 * 18), 22, 0)},
        {"inputs, 65 steps", packetOf(sixtyFiveSteps)},
        {"inputs, count above the size", withByte(inputs, 22, 3)},
        {"inputs, count below the size", withByte(inputs, 22, 1)},
        {"inputs, a key of no walk", withByte(inputs, 23, 16)},
        {"inputs, 61 jumps", withByte(inputs, 24, 61)},
        {"inputs, NaN motion", with(inputs, 25, nanF)},
        {"inputs, huge motion", with(inputs, 29, 2.0e4f)},
        {"inputs, a stick walk past 1", with(inputs, 33, 0.9f)},
        {"inputs, infinite walk", with(inputs, 37, infF)},
        {"run, short", lessBytes(run, 1)},
        {"run, round 0", with(run, 10, 0u)},
        {"run, beyond the walls", with(run, 18, 300.0f)},
        {"hello, build longer than its length", plusBytes(encodeHello(1, "A", "B"), {'X'})},
        {"hello, build shorter than its length", lessBytes(encodeHello(1, "A", "BC"), 1)},
        {"hello, a build of 121", withByte(plusBytes(encodeHello(1, "", std::string(120, 'b')), {'b'}), 11, 121)},
        {"build, longer than its length", plusBytes(encodeBuild("B"), {'X'})},
    };
    for (const Case& c : cases) {
        const Message m = decode(c.packet);
        // Bad, not OtherVersion: the packets with a version byte carry the current one, and those
        // too short to have one are malformed as well.
        EXPECT_EQ(m.kind, Message::Bad) << c.name;
        // A refusal must give its reason, which expectSame prints when a good packet is refused.
        EXPECT_FALSE(m.why.empty()) << c.name;
    }
}

// The version byte is judged before type, size and fields. An unknown type is Bad under the
// current version, as with 99 above, but 200 under version 255 is OtherVersion, and so is a HELLO
// of two bytes.
TEST(RaceProtocol, AnotherVersionIsToldApartWhateverFollows)
{
    // Version 1's STATE, a version 4 type under another version, and
    // something that is no type at all.
    const std::vector<uint8_t> version1State = {3, 1, 0, 0, 0, 1, 0, 0, 0, 0};
    struct Case {
        const char* name;
        sf::Packet packet;
        int version;
    };
    const Case cases[] = {
        {"version 1", packetOf(version1State), 1},
        {"version 2 of START", lessBytes(withByte(encodeStart(kToken, 1), 1, 2), 4), 2},
        {"version 3 of JOIN", withByte(encodeJoin(kToken, 1, "ANN"), 1, 3), 3},
        {"version 0 of ROUND", withByte(encodeRound(kToken, sampleRound()), 1, 0), 0},
        {"version 255, unknown type", packetOf({200, 255}), 255},
        {"version 7, header only", packetOf({kHello, 7}), 7},
    };
    for (const Case& c : cases) {
        const Message m = decode(c.packet);
        EXPECT_EQ(m.kind, Message::OtherVersion) << c.name;
        // The version is reported as an unsigned byte: 255 must come back as 255, not -1.
        EXPECT_EQ(m.version, c.version) << c.name;
    }
}

// A usable name has 1 to 12 characters, each from space to '~', and is not spaces alone. Anything
// else is shown as PLAYER and the number, so a bad name still leaves its player told apart.
TEST(RaceProtocol, Names)
{
    struct Case {
        // A std::string, not a char pointer, so that the NUL case keeps all five of its bytes; a
        // pointer would end at "NUL", which is usable.
        std::string name;
        bool usable;
        std::string shownAs7;
    };
    const Case cases[] = {
        {"ANNA", true, "ANNA"},
        {"a", true, "a"},
        {"TWELVE CHARS", true, "TWELVE CHARS"},
        {" ~!{}|` ", true, " ~!{}|` "},
        {"THIRTEEN CHRS", false, "PLAYER 7"},
        {"", false, "PLAYER 7"},
        {" ", false, "PLAYER 7"},
        {"            ", false, "PLAYER 7"},
        {"TAB\tNAME", false, "PLAYER 7"},
        {"DEL\x7f", false, "PLAYER 7"},
        {"caf\xc3\xa9", false, "PLAYER 7"},
        {std::string("NUL\0X", 5), false, "PLAYER 7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usableName(c.name), c.usable) << c.name;
        EXPECT_EQ(shownName(c.name, 7), c.shownAs7) << c.name;
    }
    // The number is written out in full, so the fallback for 32 has nine characters and is itself
    // within the 12 allowed.
    EXPECT_EQ(shownName("", 32), "PLAYER 32");
}

// The port must be all digits and lie in 1 to 65535. 65536 would wrap to 0 in 16 bits, and the
// twenty nines overflow even 64, so the range has to be checked without relying on a narrowed
// value. The host may not be empty, nor hold a space or shell characters such as $ and brackets.
TEST(RaceProtocol, HostAddresses)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        unsigned short port;
    };
    const Case cases[] = {
        {"127.0.0.1:25565", true, "127.0.0.1", 25565},
        {"game-box.local:1", true, "game-box.local", 1},
        {"host:65535", true, "host", 65535},
        {"host:65536", false, "", 0},
        {"host:0", false, "", 0},
        {"host:", false, "", 0},
        {":25565", false, "", 0},
        {"host", false, "", 0},
        {"host:25a", false, "", 0},
        {"host:-1", false, "", 0},
        {"host name:25565", false, "", 0},
        {"$(reboot):25565", false, "", 0},
        {"host:99999999999999999999", false, "", 0},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by an earlier refusal cannot stand in for a
        // missing one.
        std::string host, why;
        unsigned short port = 0;
        EXPECT_EQ(race::parseHostPort(c.text, host, port, why), c.ok) << c.text;
        // Host and port are compared only on success; what they hold after a refusal is not
        // tested, so callers should go by the result.
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_FALSE(why.empty()) << c.text;
        }
    }
}

// The race's packets: what is sent comes back the same, and anything a game
// could not have sent is refused whole.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "net/raceprotocol.h"

namespace {

// Every value here lies inside the decoder's limits: the win time 60.5 is below the age 61.25, yaw
// is within pi and pitch within half of pi. The refusal cases below change one thing in this
// state, so a refusal can be put down to that change. Keep it valid when editing.
RaceState sample()
{
    RaceState s;
    s.seed = 4294967295u;
    s.age = 61.25f;
    s.position = glm::vec3(-254.5f, 63.0f, 12.75f);
    s.yaw = -3.1f;
    s.pitch = 1.5f;
    s.won = true;
    s.winTime = 60.5f;
    return s;
}

// Returns a copy, so a test can alter the bytes without touching the packet.
std::vector<uint8_t> bytesOf(const sf::Packet& p)
{
    const auto* data = static_cast<const uint8_t*>(p.getData());
    return std::vector<uint8_t>(data, data + p.getDataSize());
}

// Appends the bytes raw, bypassing the packet's typed operators, so any length and content can be
// built, an empty packet included.
sf::Packet packetOf(const std::vector<uint8_t>& bytes)
{
    sf::Packet p;
    p.append(bytes.data(), bytes.size());
    return p;
}

// The state's bytes with one float (at its byte offset) replaced.
sf::Packet withFloat(RaceState s, size_t offset, float value)
{
    // Encoding comes first and the patch after it, so the bad value reaches the decoder whatever
    // the encoder would do with it. The offset must leave room for four bytes.
    std::vector<uint8_t> bytes = bytesOf(encodeRaceState(s));
    std::memcpy(&bytes[offset], &value, 4);  // floats go as the packet writes them: in the machine's order
    return packetOf(bytes);
}

}  // namespace

TEST(RaceProtocol, StatesAndLeavingRoundTripAtTheirExactSizes)
{
    const sf::Packet state = encodeRaceState(sample());
    // Has to be an ASSERT: the slice of the first six bytes further down relies on this size.
    ASSERT_EQ(state.getDataSize(), kRaceStateBytes);
    RaceMessage m = decodeRaceMessage(state);
    ASSERT_EQ(m.kind, RaceMessage::State) << m.why;
    EXPECT_EQ(m.state, sample());
    // Big-endian on the wire: type, version, then the seed's high byte first.
    const std::vector<uint8_t> bytes = bytesOf(state);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t>{3, 1, 255, 255, 255, 255}));

    RaceState alone;  // not won: no time
    alone.position = glm::vec3(20, 5, -30);
    m = decodeRaceMessage(encodeRaceState(alone));
    ASSERT_EQ(m.kind, RaceMessage::State) << m.why;
    EXPECT_EQ(m.state, alone);

    const sf::Packet left = encodeRaceLeft();
    EXPECT_EQ(left.getDataSize(), kRaceLeftBytes);
    EXPECT_EQ(decodeRaceMessage(left).kind, RaceMessage::Left);
}

TEST(RaceProtocol, MalformedPacketsAreRefusedWhole)
{
    // NaN needs rows of its own: it compares false with everything, so a check such as "below the
    // minimum or above the maximum" would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<uint8_t> state = bytesOf(encodeRaceState(sample()));
    std::vector<uint8_t> longer = state, shorter = state, unknownType = state, flags = state;
    longer.push_back(0);
    shorter.pop_back();
    // The version byte stays valid, so the type alone is at fault.
    unknownType[0] = 9;
    // The sample is won, so bit 0 is set already; 3 adds only bit 1.
    flags[30] = 3;  // the flags byte: only bit 0 means anything
    RaceState notWon = sample();
    // The row using this writes 12.0 as the win time, which is below the age of 61.25, leaving the
    // missing win flag as the only ground for refusal.
    notWon.won = false;
    struct Case {
        const char* name;
        sf::Packet packet;
    };
    // Float offsets: age 6, x 10, y 14, z 18, yaw 22, pitch 26, win time 31.
    const Case cases[] = {
        {"empty", packetOf({})},
        {"type only", packetOf({3})},
        {"one byte short", packetOf(shorter)},
        {"one byte long", packetOf(longer)},
        {"leaving, long", packetOf({4, 1, 0})},
        {"unknown type", packetOf(unknownType)},
        {"link type as race", packetOf({2, 1})},
        {"unknown flags", packetOf(flags)},
        {"NaN position", withFloat(sample(), 10, nan)},
        {"infinite height", withFloat(sample(), 14, inf)},
        {"beyond the walls", withFloat(sample(), 18, 300.0f)},
        {"far below", withFloat(sample(), 14, -1000.0f)},
        {"huge", withFloat(sample(), 10, 3.0e38f)},
        {"NaN age", withFloat(sample(), 6, nan)},
        {"negative age", withFloat(sample(), 6, -1.0f)},
        {"yaw beyond pi", withFloat(sample(), 22, 4.0f)},
        {"pitch beyond the vertical", withFloat(sample(), 26, -2.0f)},
        {"win after the level's age", withFloat(sample(), 31, 500.0f)},
        {"NaN win time", withFloat(sample(), 31, nan)},
        {"a time without a win", withFloat(notWon, 31, 12.0f)},
    };
    for (const Case& c : cases) {
        const RaceMessage m = decodeRaceMessage(c.packet);
        EXPECT_EQ(m.kind, RaceMessage::Bad) << c.name;
        EXPECT_FALSE(m.why.empty()) << c.name;
    }
    // Another version is told apart, whatever follows it.
    std::vector<uint8_t> other = state;
    other[1] = 7;
    const RaceMessage m = decodeRaceMessage(packetOf(other));
    EXPECT_EQ(m.kind, RaceMessage::OtherVersion);
    EXPECT_EQ(m.version, 7);
    // Type 200 is unknown and two bytes are too short for a state, yet the answer is OtherVersion:
    // the version is judged before type and length. With no version byte at all, as in "type only"
    // above, the packet is Bad.
    EXPECT_EQ(decodeRaceMessage(packetOf({200, 2})).kind, RaceMessage::OtherVersion);
}

TEST(RaceProtocol, PeerAddresses)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        unsigned short port;
    };
    // Ports run from 1 to 65535. 65536 would wrap to 0 if narrowed to 16 bits unchecked, and the
    // twenty-digit port exceeds even 64 bits. Refused rows leave host and port blank because they
    // are not compared.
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
        {"host name:25565", false, "", 0},
        {"$(reboot):25565", false, "", 0},
        {"host:99999999999999999999", false, "", 0},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so a reason left by an earlier row cannot satisfy the check on
        // this one.
        std::string host, why;
        unsigned short port = 0;
        EXPECT_EQ(parseHostPort(c.text, host, port, why), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_FALSE(why.empty()) << c.text;
        }
    }
}

/*
 * Packs racing state and leaving notices into packets, unpacks and checks them, and splits a host
 * and port text. Decoding narrows step by step: header, version, type, exact size, then the range
 * of each value. The result's kind says which of its fields were filled in, so callers branch on
 * it first.
 */
#include "net/raceprotocol.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kAngleSlack = 1e-3f;  // rounding at the ends of the ranges

bool within(float v, float low, float high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

RaceMessage bad(const char* why)
{
    RaceMessage m;
    m.why = why;
    return m;
}

}  // namespace

sf::Packet encodeRaceState(const RaceState& s)
{
    sf::Packet p;
    // The order must mirror the reads in decodeRaceMessage. The field sizes add up to
    // kRaceStateBytes: 1 + 1 + 4 + 4 + 12 + 4 + 4 + 1 + 4 = 35.
    p << kRaceState << kRaceProtocolVersion << static_cast<sf::Uint32>(s.seed) << s.age << s.position.x
      << s.position.y << s.position.z << s.yaw << s.pitch << static_cast<sf::Uint8>(s.won ? 1 : 0) << s.winTime;
    return p;
}

sf::Packet encodeRaceLeft()
{
    sf::Packet p;
    p << kRaceLeft << kRaceProtocolVersion;
    return p;
}

RaceMessage decodeRaceMessage(const sf::Packet& packet)
{
    // Extraction moves a packet's read position, so a copy is read and the caller's const packet
    // stays as it was.
    sf::Packet reader = packet;
    sf::Uint8 type = 0, version = 0;
    if (!(reader >> type >> version))
        return bad("too short");
    // Tested before type and size, since another version may lay out its packets differently.
    if (version != kRaceProtocolVersion) {
        RaceMessage m;
        m.kind = RaceMessage::OtherVersion;
        m.version = version;
        return m;
    }
    const size_t size = packet.getDataSize();
    if (type == kRaceLeft) {
        if (size != kRaceLeftBytes)
            return bad("wrong size");
        RaceMessage m;
        m.kind = RaceMessage::Left;
        return m;
    }
    if (type != kRaceState)
        return bad("unknown type");
    if (size != kRaceStateBytes)
        return bad("wrong size");
    RaceState s;
    sf::Uint32 seed = 0;
    sf::Uint8 flags = 0;
    reader >> seed >> s.age >> s.position.x >> s.position.y >> s.position.z >> s.yaw >> s.pitch >> flags >>
        s.winTime;
    if (!reader)
        return bad("too short");
    s.seed = seed;
    s.won = flags & 1;
    // Only bit 0 has a meaning, so 3 is refused although its low bit says won.
    if (flags > 1)
        return bad("unknown flags");
    if (!within(s.age, 0.0f, kRaceLongestAge))
        return bad("bad age");
    if (!within(s.position.x, -kRaceHalfExtent, kRaceHalfExtent) ||
        !within(s.position.z, -kRaceHalfExtent, kRaceHalfExtent) ||
        !within(s.position.y, kRaceLowest, kRaceHighest))
        return bad("position outside the level");
    if (!within(s.yaw, -kPi - kAngleSlack, kPi + kAngleSlack) ||
        !within(s.pitch, -kPi / 2 - kAngleSlack, kPi / 2 + kAngleSlack))
        return bad("angle out of range");
    // A win takes time within the level's age; no win, no time.
    if (s.won ? !within(s.winTime, 0.0f, s.age + 1.0f) : s.winTime != 0.0f)
        return bad("bad win time");
    RaceMessage m;
    m.kind = RaceMessage::State;
    m.state = s;
    return m;
}

bool parseHostPort(const std::string& text, std::string& host, unsigned short& port, std::string& why)
{
    // The last colon splits: "a:b:80" gives the name "a:b", which the character check then
    // refuses.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        why = "not HOST:PORT";
        return false;
    }
    const std::string name = text.substr(0, colon), number = text.substr(colon + 1);
    if (name.size() > 253 || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                                 std::string::npos) {
        why = "not a host name or address";
        return false;
    }
    // At most five digits get as far as std::stoul, so it cannot throw here. "00080" passes as 80,
    // "65536" is refused.
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(number) < 1 || std::stoul(number) > 65535) {
        why = "not a port from 1 to 65535";
        return false;
    }
    host = name;
    port = static_cast<unsigned short>(std::stoul(number));
    return true;
}

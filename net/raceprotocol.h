#pragma once
// What racing games say to each other over the peer link, as application
// packets: every packet starts with its type and the protocol version, and
// each type has one exact size. Decoding checks everything before a value is
// used: a packet that is short, long, of another version or type, or holds a
// value no game could send (not finite, outside the level, an angle beyond
// its range) is refused whole, with the reason.
//
//   STATE (type 3, 35 bytes): type u8, version u8, seed u32, age f32 (game
//     seconds since the sender's level started), position 3 x f32, yaw f32
//     (radians, -pi to pi), pitch f32 (-pi/2 to pi/2), flags u8 (bit 0: won),
//     win time f32 (game seconds; 0 unless won).
//   LEFT (type 4, 2 bytes): type u8, version u8. The sender left its level.
//
// Integers and floats in sf::Packet's encoding: integers big-endian, floats
// IEEE 754 singles in the sender's byte order (SFML writes them as they lie
// in memory: little-endian on the x86 and ARM machines the game runs on).
#include <cstdint>
#include <string>

#include <SFML/Network/Packet.hpp>
#include <glm/glm.hpp>

constexpr uint8_t kRaceProtocolVersion = 1;
constexpr uint8_t kRaceState = 3;
constexpr uint8_t kRaceLeft = 4;
constexpr size_t kRaceStateBytes = 35;
constexpr size_t kRaceLeftBytes = 2;

// The box every position must lie in: the level's walls stand at +-255, and
// nothing climbs or falls far beyond its heights.
constexpr float kRaceHalfExtent = 256.0f;
constexpr float kRaceLowest = -100.0f, kRaceHighest = 500.0f;
constexpr float kRaceLongestAge = 1.0e6f;

struct RaceState {
    uint32_t seed = 0;
    float age = 0.0f;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    bool won = false;
    float winTime = 0.0f;

    bool operator==(const RaceState& o) const
    {
        return seed == o.seed && age == o.age && position == o.position && yaw == o.yaw && pitch == o.pitch &&
               won == o.won && winTime == o.winTime;
    }
};

sf::Packet encodeRaceState(const RaceState& state);
sf::Packet encodeRaceLeft();

struct RaceMessage {
    enum Kind { Bad, OtherVersion, State, Left } kind = Bad;
    RaceState state;       // for State
    int version = 0;       // for OtherVersion
    std::string why;       // for Bad: what was wrong, in a few words
};

RaceMessage decodeRaceMessage(const sf::Packet& packet);

// Splits "HOST:PORT" (a host name or dotted address, a port from 1 to 65535);
// false, with the reason, for anything else. Nothing is looked up.
bool parseHostPort(const std::string& text, std::string& host, unsigned short& port, std::string& why);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a racing game and its host say to each other (protocol version 5), as
// application packets over the peer link, which seals each one in its
// session (net/securechannel.h): nobody on the path reads or forges them. Every packet starts with its type
// and the version; each type has one exact size, or a size its counts decide.
// Decoding checks everything before a value is used: a packet that is short,
// long, of another type, or holds a value no game could send is refused whole,
// with the reason. A packet of another version is told apart (its version is
// read, nothing else).
//
// Nothing is said only once: an event that matters is repeated until the
// host's stream acknowledges it, or is implied by what follows.
//
// Joiner to host (every packet after HELLO carries the token the host gave):
//   HELLO  (10): session u64, name (length u8, 0-12 bytes), build (length
//                u8, 0-120 bytes: the game's build id; only the same build
//                races, since another one may step the level otherwise).
//                Repeated every 2 s until welcomed.          12-144 bytes
//   JOIN   (16): token u64, session u64, name (as in HELLO). Sent on WELCOME
//                and every 1 s until the ROSTER lists us. The token is a
//                keyed hash of the sender's address, port, session and name,
//                so the host admits from this packet alone.  19-31 bytes
//   STATE  (11): token u64, round u32 (0: not in a round), time f32 (game
//                seconds since the sender's level started), position 3 x f32,
//                yaw f32, pitch f32. Read and ignored: the host knows where
//                a player is from its inputs alone.               38 bytes
//   INPUTS (17): token u64, round u32, go i32 (the level's own step number
//                at the round's GO: negative for a level begun after it),
//                first u32 (the level's number of the first step here: the
//                steps taken before it), count u8 (1-64), then per step:
//                keys u8 (W 1, A 2, S 4, D 8), jumps u8 (0-60), motion
//                2 x f32, stick walk 2 x f32. Every step the host has not
//                acknowledged (RUN) goes again, 20 times a second, so a lost
//                packet costs nothing.               23 bytes + 18 a step
//   START  (12): token u64, serial u32. The player pressed START. 14 bytes
//   LEFT   (13): token u64, serial u32. The player left its level. 14 bytes
//                START and LEFT are numbered in one series (1, 2, ...); the
//                newest is repeated every 1 s until a ROSTER acknowledges it,
//                and one not newer than the last taken is ignored.
//   PING   (14): token u64, sent at f64 (the joiner's clock).      18 bytes
//   BYE    (15): token u64. The game is closing: sent three times, and 30 s
//                of silence means the same.                        10 bytes
// Host to joiner (every packet but WELCOME, VERSION and FULL carries the
// joiner's own token, so that nobody else can speak as the host):
//   WELCOME(20): session u64 (the host's), token u64.              18 bytes
//   VERSION(21): nothing more: the host speaks another version.     2 bytes
//   FULL   (22): nothing more: every race number is taken.         2 bytes
//   ROSTER (23): token u64, you u8 (your race number), done u32 (the serial
//                of your newest START or LEFT taken, 0 for none), count u8,
//                then per player: number u8, name (length u8, 1-12 bytes).
//                                                      16 bytes + the players
//   ROUND  (24): token u64, round u32, seed u32, phase u8 (0 countdown,
//                1 racing, 2 results, 3 over: it ended and nobody is in it),
//                go f64 (the host's clock at GO), host time f64 (the host's
//                clock as it sent this), count u8 of players in the round,
//                then per player: number u8, time f32 (seconds from GO to its
//                win; -1 not won yet; -2 left).       36 bytes + 5 a player
//   PLAYERS(25): token u64, host time f64, count u8 (0-7), then per player:
//                number u8, position 3 x f32, yaw f32, pitch f32, step i32
//                (the round's step of the host's run of that player: steps
//                from GO), all from the host's own run.
//                                                     19 bytes + 25 a player
//   PONG   (26): token u64, sent at f64 (echoed), host time f64.   26 bytes
//   RUN    (27): token u64, round u32, steps u32 (of the player's level the
//                host has played: the inputs acknowledged), position 3 x f32
//                (the player's centre after them in the host's run, which
//                is the one that counts).                          30 bytes
//   BUILD  (28): build (length u8, 0-120 bytes): the host's, in answer to
//                a HELLO of another build, cut so that the answer is no
//                larger than the HELLO was.                    3-123 bytes
//
// Integers and floats in sf::Packet's encoding: integers big-endian, floats
// IEEE 754 in the sender's byte order (little-endian on the machines the game
// runs on). A u64 is two u32, the high one first.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SFML/Network/Packet.hpp>
#include <glm/glm.hpp>

namespace race {

constexpr uint8_t kVersion = 5;

enum Type : uint8_t {
    kHello = 10,
    kState = 11,
    kStart = 12,
    kLeft = 13,
    kPing = 14,
    kBye = 15,
    kJoin = 16,
    kInputs = 17,
    kWelcome = 20,
    kVersionIs = 21,
    kFull = 22,
    kRoster = 23,
    kRound = 24,
    kPlayers = 25,
    kPong = 26,
    kRun = 27,
    kBuildIs = 28,
};

constexpr int kMaxNumber = 32;      // race numbers 1 to 32
constexpr size_t kMaxName = 12;     // characters of a name
constexpr int kMaxRelayed = 7;      // players in one PLAYERS packet
constexpr size_t kMaxBuild = 120;   // bytes of a build id (longer ones are cut)
constexpr int kMaxSteps = 64;       // steps in one INPUTS packet
constexpr int kMaxJumps = 60;       // Space presses in one step

// The box every position must lie in: the level's walls stand at +-255, and
// nothing climbs or falls far beyond its heights.
constexpr float kHalfExtent = 256.0f;
constexpr float kLowest = -100.0f, kHighest = 500.0f;
constexpr float kLongestTime = 1.0e6f;
constexpr float kNotWon = -1.0f, kLeftRound = -2.0f, kLaggedOut = -3.0f;

enum class Phase : uint8_t { Countdown = 0, Racing = 1, Results = 2, Over = 3 };

struct PlayerState {
    uint32_t round = 0;
    float time = 0.0f;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    bool operator==(const PlayerState& o) const
    {
        return round == o.round && time == o.time && position == o.position && yaw == o.yaw && pitch == o.pitch;
    }
};

struct RosterEntry {
    int number = 0;
    std::string name;
    bool operator==(const RosterEntry& o) const { return number == o.number && name == o.name; }
};

struct RoundEntry {
    int number = 0;
    float time = kNotWon;
    bool operator==(const RoundEntry& o) const { return number == o.number && time == o.time; }
};

struct RoundInfo {
    uint32_t round = 0;
    uint32_t seed = 0;
    Phase phase = Phase::Countdown;
    double go = 0.0;
    double hostTime = 0.0;
    std::vector<RoundEntry> players;
    bool operator==(const RoundInfo& o) const
    {
        return round == o.round && seed == o.seed && phase == o.phase && go == o.go && hostTime == o.hostTime &&
               players == o.players;
    }
};

struct RelayedPlayer {
    int number = 0;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    int32_t step = 0;  // the round's step (from GO) of the host's run of it
    bool operator==(const RelayedPlayer& o) const
    {
        return number == o.number && step == o.step && position == o.position && yaw == o.yaw && pitch == o.pitch;
    }
};

// One step's inputs, as they cross the network (sim/stepinputs.h's, with the
// walking keys as bits 1 W, 2 A, 4 S, 8 D).
struct WireStep {
    int keys = 0;
    int jumps = 0;
    glm::vec2 motion{0.0f};
    glm::vec2 walk{0.0f};
    bool operator==(const WireStep& o) const
    {
        return keys == o.keys && jumps == o.jumps && motion == o.motion && walk == o.walk;
    }
};

// A stretch of a player's steps: INPUTS.
struct InputRun {
    uint32_t round = 0;
    int32_t go = 0;
    uint32_t first = 0;
    std::vector<WireStep> steps;
    bool operator==(const InputRun& o) const
    {
        return round == o.round && go == o.go && first == o.first && steps == o.steps;
    }
};

// Where the host's run of a player stands: RUN.
struct RunAck {
    uint32_t round = 0;
    uint32_t steps = 0;
    glm::vec3 position{0.0f};
    bool operator==(const RunAck& o) const { return round == o.round && steps == o.steps && position == o.position; }
};

// One decoded packet: its type says which fields hold something.
struct Message {
    enum Kind { Bad, OtherVersion, Good } kind = Bad;
    Type type = kHello;
    int version = 0;          // OtherVersion: the version it spoke
    std::string why;          // Bad: what was wrong, in a few words
    uint64_t token = 0;       // every type that carries one
    uint64_t session = 0;     // HELLO, JOIN, WELCOME
    std::string name;         // HELLO, JOIN
    std::string build;        // HELLO, BUILD
    InputRun inputs;          // INPUTS
    RunAck run;               // RUN
    uint32_t serial = 0;      // START, LEFT; ROSTER: the newest taken
    PlayerState state;        // STATE
    double sentAt = 0.0;      // PING, PONG
    double hostTime = 0.0;    // PLAYERS, PONG
    int you = 0;              // ROSTER
    std::vector<RosterEntry> roster;     // ROSTER
    RoundInfo round;                     // ROUND
    std::vector<RelayedPlayer> players;  // PLAYERS
};

Message decode(const sf::Packet& packet);

sf::Packet encodeHello(uint64_t session, const std::string& name, const std::string& build = "");
sf::Packet encodeInputs(uint64_t token, const InputRun& inputs);
sf::Packet encodeRun(uint64_t token, const RunAck& run);
sf::Packet encodeBuild(const std::string& build);
sf::Packet encodeState(uint64_t token, const PlayerState& state);
sf::Packet encodeJoin(uint64_t token, uint64_t session, const std::string& name);
sf::Packet encodeStart(uint64_t token, uint32_t serial);
sf::Packet encodeLeft(uint64_t token, uint32_t serial);
sf::Packet encodePing(uint64_t token, double sentAt);
sf::Packet encodeBye(uint64_t token);
sf::Packet encodeWelcome(uint64_t session, uint64_t token);
sf::Packet encodeVersion();
sf::Packet encodeFull();
sf::Packet encodeRoster(uint64_t token, int you, uint32_t done, const std::vector<RosterEntry>& roster);
sf::Packet encodeRound(uint64_t token, const RoundInfo& round);
sf::Packet encodePlayers(uint64_t token, double hostTime, const std::vector<RelayedPlayer>& players);
sf::Packet encodePong(uint64_t token, double sentAt, double hostTime);

// Whether a name from the network may be shown: 1 to 12 printable ASCII
// characters (the font has every one), not only spaces.
bool usableName(const std::string& name);
// The name a player is shown by: its own when usable, else "PLAYER N".
std::string shownName(const std::string& name, int number);

// Splits "HOST:PORT" (a host name or dotted address, a port from 1 to 65535);
// false, with the reason, for anything else. Nothing is looked up.
bool parseHostPort(const std::string& text, std::string& host, unsigned short& port, std::string& why);

}  // namespace race

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A won run kept as a ghost: every step's inputs, enough to play the run again
// on the level of its seed, the player's track at 20 Hz to draw it, and whose
// run it is, signed. $XDG_DATA_HOME/quorrel/ghosts/SEED.ghost is the player's
// best on the seed, SEED-autopilot.ghost the autopilot's own.
//
// The file is text, one item a line, LF line ends, nothing else:
//
//   quorrel ghost 3                   format version
//   seed 44                           0 to 4294967295
//   time 50.1                         the win's time as "won after" printed it
//   build quorrel-0.1 abc1234 ...     buildId() of the game that recorded it
//   player ALICE                      the player's name, 1 to 12 printable characters
//   key 3b6a27bc...                   the player's Ed25519 public key, 64 hex digits
//   by person                         or "by autopilot": who made the inputs
//   sensitivity 3e4ccccd              degrees per pixel the mouse turned by
//   steps 3006                        N, 1 to kMaxGhostSteps
//   KEYS SPACE MX MY WX WY            N lines, one per 1/60 s step
//   track 1003                        M = (N + 1) / 3 + 1
//   X Y Z YAW                         M lines
//   signature 9f0c...                 128 hex digits, the last line
//
// The signature is Ed25519 by the key over every byte of the file before its
// line (net/ghostsignature.h), so the name, the key, who ran it, the build
// and every step are the player's word. The inputs alone decide the run: the
// track, the time and the splits are what replaying them gives
// (game/files/ghostproof.h), and a file whose track or time is not is no
// proof of anything.
//
// A step's line is what reached the level (GamePlaying::lastInputs): KEYS the
// W A S D bits held (hex), SPACE the Space presses (decimal, 0 to 60), MX MY
// the mouse motion in pixels (a pad's look arrives as such motion), WX WY the
// stick's walk (x right, y back, length at most 1; 0 0 without a stick).
// Track point k is the player's position `eye` and heading after step
// min(3k + 1, N), so at that step / 60 s: every third step, and the last. YAW
// is the heading's angle in radians from straight ahead (-z) towards +x.
// Every float is written as the 8 hex digits of its bits, so it reads back
// exactly.
//
// Older formats are still read, unsigned and naming nobody: format 2 has no
// player, key, by or signature lines; format 1, written before pads, neither,
// and its steps no WX WY.
//
// Reading is strict: a file that is not a regular file of at most
// kMaxGhostBytes (never opened if it is a pipe or a device), or that breaks any
// rule above (another version, a step or point out of range, a position off
// the level, a NaN, a line too many or too few, a number written otherwise
// than the game writes it in format 3) is no ghost, said in one line on
// standard output.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Ten minutes of steps at 60 a second: a run longer than that keeps no ghost.
constexpr long kMaxGhostSteps = 10 * 60 * 60;
constexpr long kMaxGhostPoints = (kMaxGhostSteps + 1) / 3 + 1;
// The longest file those steps make: the other lines (256 bytes each at
// most), a step line ("440009 60 xxxxxxxx xxxxxxxx xxxxxxxx xxxxxxxx\n", 46
// bytes) per step and a track line (36 bytes) per point.
constexpr size_t kMaxGhostBytes = 12 * 256 + kMaxGhostSteps * 46 + kMaxGhostPoints * 36;
// A player's name, as long as the game lets one be (kMaxNameLength).
constexpr size_t kMaxGhostPlayerName = 12;

// The heights whose first reaching is timed, for split differences.
constexpr std::array<float, 6> kSplitHeights = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f};

struct GhostInputs {
    unsigned keys = 0;
    int spacePresses = 0;
    glm::vec2 motion{0.0f};
    glm::vec2 walk{0.0f};
};

struct GhostPoint {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
};

struct Ghost {
    unsigned seed = 0;
    std::string time;  // as printed, e.g. "50.1"
    std::string build;
    float sensitivity = 0.2f;
    std::vector<GhostInputs> steps;
    std::vector<GhostPoint> track;
    // Format 3: whose run it is. Older formats name nobody and are unsigned.
    int format = 3;
    std::string player;  // the name the player went by
    std::optional<std::array<uint8_t, 32>> playerKey;  // Ed25519 public key
    bool autopilot = false;  // the autopilot's run, never a person's
    std::optional<std::array<uint8_t, 64>> signature;  // over every byte before its line
};

enum class GhostRead { Missing, Read, Refused };

// The player's ghost of a seed, or the autopilot's; empty when there is no
// data folder.
std::string ghostPath(unsigned seed, bool autopilot);

std::string ghostText(const Ghost& ghost);
// What a format 3 ghost's signature covers: its text up to the signature line.
std::string ghostSignedText(const Ghost& ghost);
// Parses a ghost from text, as readGhost does from a file (same strictness);
// false with why.
bool parseGhost(const std::string& text, Ghost& ghost, std::string& why);
// Missing when nothing is at path; Refused (one line said, naming the file and
// why, and why in *refusal when given) when what is there is no ghost, or one
// of another seed than expected.
GhostRead readGhost(const std::string& path, Ghost& ghost, std::optional<unsigned> expectedSeed = std::nullopt,
                    std::string* refusal = nullptr);
// The same, silent: why says what is wrong ("does not exist" when missing).
GhostRead loadGhost(const std::string& path, Ghost& ghost, std::optional<unsigned> expectedSeed, std::string& why);
// Writes atomically, making the folders; a failure (an unsigned format 3
// ghost among them) is said in one line, and its reason put in *why when
// given. The caller checks first that it writes over no file it could not read.
bool writeGhost(const std::string& path, const Ghost& ghost, std::string* why = nullptr);

// The heading's yaw as the file keeps it.
float yawOf(const glm::quat& heading);

// The game time in seconds at which the file's track first reached each of
// kSplitHeights (interpolated between its points); none where it never did.
// The file's word: what the HUD splits against is the replay's
// (ProvenRun::splits, game/files/ghostproof.h).
std::array<std::optional<double>, kSplitHeights.size()> ghostSplits(const Ghost& ghost);
// Where the ghost is at game time `seconds`, interpolated between its points
// (the yaw the shorter way round), held at its first and last.
GhostPoint ghostAt(const Ghost& ghost, double seconds);
// The game time of track point k.
double ghostPointTime(const Ghost& ghost, size_t k);

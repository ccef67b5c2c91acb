// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a game and a records server say to each other over TCP (records
// protocol 1, docs/records.md#the-protocol). Every message is a frame: its
// length (u32, big-endian, not counting itself) and then its body, whose
// first byte is its type. Integers are big-endian; a text is its length
// (u8, or u32 for a ghost) and its bytes. A frame longer than the type
// allows, a body short or long by a byte, or a value no game or server would
// send is refused whole, with the reason.
//
// Server, at once on every connection (not signed: it only names the key the
// answers will be signed by, which the game checks against the one pinned):
//   HELLO    0x80 "QREC" version u8, key (32), build (u8 + text)   39-289 bytes
//   FULL     0x8d line (u8 + text): too many connections; closed after it
// Game to server, one at a time, each with a nonce (16 random bytes) that
// its answer repeats, so that an old answer cannot be played back:
//   DAILY    0x01 nonce                                            17 bytes
//   BOARD    0x02 nonce, seed u32, has key u8 (0/1), player key (32) if 1
//                                                               22 or 54 bytes
//   GHOST    0x03 nonce, run id (u8 + 1-32 characters)          19-50 bytes
//   SUBMIT   0x04 nonce, the ghost file (u32 + at most kMaxGhostBytes)
// Server to game, each answer signed (the last 64 bytes, Ed25519 by the
// server's host key over kSignedContext and every byte of the body before
// the signature):
//   DAILY    0x81 nonce, date (10 characters, YYYY-MM-DD), seed u32
//   BOARD    0x82 nonce, board
//   GHOST    0x83 nonce, run id, the ghost file (u32 + text)
//   SUBMITTED 0x84 nonce, kept u8, place u32, board, line (u8 + text)
//   REFUSED  0x8f nonce, line (u8 + text): the request is refused, in one line
// A board: seed u32, ranked u32, count u8 (0-10), its rows, has yours u8, and
// yours if 1; a row: place u32, autopilot u8, name (u8 + 1-12), time (u8 +
// 3-8), run id (u8 + 1-32).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/files/ghostfile.h"
#include "net/securechannel.h"
#include "race/records/recordboard.h"

namespace records {

using Nonce = std::array<uint8_t, 16>;

constexpr uint8_t kVersion = 1;
constexpr size_t kFrameHeader = 4;
constexpr size_t kSignatureSize = 64;
constexpr size_t kTopRows = 10;
constexpr size_t kMaxRunId = 32;
constexpr size_t kMaxLine = 200;
constexpr size_t kMaxBuild = 250;
// The largest request (a SUBMIT of the largest ghost) and the largest
// answer (a GHOST of it): a frame announcing more is refused before any of
// its body is read.
constexpr size_t kMaxRequestBytes = 1 + 16 + 4 + kMaxGhostBytes;
constexpr size_t kMaxAnswerBytes = 1 + 16 + 1 + kMaxRunId + 4 + kMaxGhostBytes + kSignatureSize;
// What every answer's signature covers before its body: no other message
// the host key signs (the race's handshake) begins so.
constexpr char kSignedContext[] = "quorrel records answer, signed by the host key\n";

enum Type : uint8_t {
    kAskDaily = 0x01,
    kAskBoard = 0x02,
    kAskGhost = 0x03,
    kSubmit = 0x04,
    kHello = 0x80,
    kDaily = 0x81,
    kBoard = 0x82,
    kGhost = 0x83,
    kSubmitted = 0x84,
    kFull = 0x8d,
    kRefused = 0x8f,
};

struct Request {
    Type type = kAskDaily;
    Nonce nonce{};
    unsigned seed = 0;                      // BOARD
    std::optional<net::PublicKey> player;   // BOARD
    std::string runId;                      // GHOST
    std::string ghostText;                  // SUBMIT
};

struct Answer {
    Type type = kRefused;
    Nonce nonce{};
    std::string date;       // DAILY
    unsigned seed = 0;      // DAILY
    Board board;            // BOARD, SUBMITTED
    std::string runId;      // GHOST
    std::string ghostText;  // GHOST
    bool kept = false;      // SUBMITTED
    int place = 0;          // SUBMITTED
    std::string line;       // SUBMITTED, REFUSED
};

struct Hello {
    int version = 0;
    net::PublicKey key{};
    std::string build;
};

// A body in its frame.
net::Bytes framed(const net::Bytes& body);
// The length a frame's header announces.
uint32_t frameLength(const uint8_t* header);

net::Bytes encodeRequest(const Request& request);
bool decodeRequest(const uint8_t* body, size_t size, Request& request, std::string& why);

net::Bytes encodeHello(const net::PublicKey& key, const std::string& build);
bool decodeHello(const uint8_t* body, size_t size, Hello& hello, std::string& why);
net::Bytes encodeFull(const std::string& line);

// Signed with the host's key.
net::Bytes encodeAnswer(const Answer& answer, const net::Identity& host);
// Checks the signature by `key` and that the answer repeats `nonce` before
// anything else is read; a FULL is read unsigned (it only refuses).
bool decodeAnswer(const uint8_t* body, size_t size, const net::PublicKey& key, const Nonce& nonce, Answer& answer,
                  std::string& why);

// A run's id: what the board names it by, the same on every server sharing
// a board (32 hex digits: the BLAKE2b-128 hash of its ghost file).
std::string runIdOf(const std::string& ghostText);
bool usableRunId(const std::string& id);
// One line of printable ASCII, at most kMaxLine long: what a line sent is cut to.
std::string oneLine(const std::string& text);

}  // namespace records

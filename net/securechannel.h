// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cryptography of the peer link, on libsodium's constructions and no
// others: a host's long-term Ed25519 key, the handshake that binds a session
// to it (X25519 key exchange, crypto_kx, of two ephemeral keys; the host
// signs both and the session's id), and after it every datagram sealed with
// ChaCha20-Poly1305 (IETF) under a counter nonce, with a 64-packet replay
// window. Pure bytes in and out: no sockets, so that each step is tested on
// its own.
//
// The handshake, initiator I (a joiner) and responder R (a host):
//   I -> R  GREETING  type 0, version u8, I's ephemeral key (32), zeros
//                     to 64 bytes
//   R -> I  RETRY     type 1, cookie (36): R's time u32 and a MAC of I's
//                     address, port, key and that time. Nothing is kept.
//                     37 bytes
//   I -> R  ECHO      type 2, version u8, I's ephemeral key (32), the
//                     cookie (36), zeros to 144 bytes
//   R -> I  ACCEPT    type 3, session id u64, R's ephemeral key (32), R's
//                     long-term key (32), R's signature (64) of both
//                     ephemeral keys and the id. 137 bytes
//   either  SEALED    type 4, session id u64, counter u64, the sealed body
//                     (ChaCha20-Poly1305 under the direction's key, nonce 0
//                     u32 and the counter, the 17 bytes before it as its
//                     additional data), tag (16). 33 bytes + the body
// Every answer is no larger than what it answers, and the responder keeps
// nothing until an echo's cookie checks (a MAC of the sender's own address,
// which only that address saw).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net {

using Bytes = std::vector<uint8_t>;
using PublicKey = std::array<uint8_t, 32>;   // a host's Ed25519 key
using SessionKey = std::array<uint8_t, 32>;  // one direction's

enum WireType : uint8_t { kGreeting = 0, kRetry = 1, kEcho = 2, kAccept = 3, kSealed = 4 };

constexpr uint8_t kLinkVersion = 1;
constexpr size_t kGreetingSize = 64;
constexpr size_t kCookieSize = 36;
constexpr size_t kRetrySize = 1 + kCookieSize;
constexpr size_t kEchoSize = 144;
constexpr size_t kAcceptSize = 1 + 8 + 32 + 32 + 64;
constexpr size_t kSealedHeader = 1 + 8 + 8;
constexpr size_t kTagSize = 16;
constexpr size_t kSealedOverhead = kSealedHeader + kTagSize;
constexpr uint32_t kCookieLife = 10;  // seconds an echo may come after its retry

// Calls sodium_init once; false if the library cannot run here.
bool sodiumReady();

// A host's long-term key pair, from its 32-byte seed (what the key file keeps).
class Identity {
public:
    static Identity generate();
    static Identity fromSeed(const std::array<uint8_t, 32>& seed);
    Identity(const Identity&);
    Identity& operator=(const Identity&);
    ~Identity();

    const PublicKey& publicKey() const { return pub; }
    const std::array<uint8_t, 32>& seed() const { return seedBytes; }
    std::array<uint8_t, 64> sign(const Bytes& message) const;

private:
    Identity() = default;
    PublicKey pub{};
    std::array<uint8_t, 32> seedBytes{};
    std::array<uint8_t, 64> secret{};
};

// A key as people compare it: 80 bits of its BLAKE2b hash in base32, in
// four groups ("ABCD-EFGH-IJKL-MNOP").
std::string fingerprint(const PublicKey& key);
// Reads a fingerprint as typed: case and dashes aside; false for anything
// else. `normal` is then the form fingerprint() writes.
bool parseFingerprint(const std::string& text, std::string& normal);
std::string toHex(const uint8_t* bytes, size_t size);
bool fromHex(const std::string& text, uint8_t* bytes, size_t size);

// The responder's cookies: a MAC under a random secret of the greeter's
// address, port, ephemeral key and the time it was made.
class CookieJar {
public:
    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;
    std::array<uint8_t, kCookieSize> make(uint32_t address, uint16_t port, const uint8_t* key, uint32_t now) const;
    bool check(uint32_t address, uint16_t port, const uint8_t* key, const uint8_t* cookie, uint32_t now) const;

private:
    std::array<uint8_t, 32> secret{};
};

struct SessionKeys {
    uint64_t id = 0;
    SessionKey receive{}, transmit{};
};

// The initiator's side: an ephemeral key pair for one handshake.
class Initiator {
public:
    Initiator();
    ~Initiator();
    Initiator(const Initiator&) = delete;
    Initiator& operator=(const Initiator&) = delete;

    Bytes greeting() const;
    // The echo of a RETRY's cookie; empty for a datagram that is no RETRY.
    Bytes echo(const uint8_t* retry, size_t size) const;
    // Checks an ACCEPT's signature by the key it names: the keys of the
    // session, and whose key it was. Nothing for a bad one.
    std::optional<SessionKeys> accept(const uint8_t* datagram, size_t size, PublicKey& hostKey) const;

private:
    std::array<uint8_t, 32> pub{}, secret{};
};

// The responder's side, nothing kept between them.
// A GREETING's RETRY; empty when it is no greeting of our version.
Bytes answerGreeting(const uint8_t* datagram, size_t size, uint32_t address, uint16_t port, const CookieJar& jar,
                     uint32_t now);
// An ECHO whose cookie checks: the greeter's ephemeral key (for telling a
// repeated echo), the keys of a new session and the ACCEPT to send.
struct Accepted {
    PublicKey greeterKey{};
    SessionKeys keys;
    Bytes accept;
};
// The greeter's ephemeral key of an ECHO of our version, before its cookie is checked.
std::optional<PublicKey> echoKey(const uint8_t* datagram, size_t size);
// Whether an ECHO's cookie checks (a MAC: cheap, before any key exchange).
bool echoCookieChecks(const uint8_t* datagram, size_t size, uint32_t address, uint16_t port, const CookieJar& jar,
                      uint32_t now);
std::optional<Accepted> acceptEcho(const uint8_t* datagram, size_t size, uint32_t address, uint16_t port,
                                   const CookieJar& jar, const Identity& identity, uint32_t now);

// Which counters have been taken: the newest and the 63 before it. Older
// ones, and any taken, are refused.
class ReplayWindow {
public:
    static constexpr uint64_t kWidth = 64;
    bool fresh(uint64_t counter) const;
    void take(uint64_t counter);

private:
    bool any = false;
    uint64_t newest = 0;
    uint64_t seen = 0;  // bit i: newest - i taken
};

// A keyed session: seals what it sends, opens what it receives. Each
// direction has its own key (crypto_kx gives two) and every seal takes the
// next counter as its nonce, so no nonce is used twice under a key; the
// last counter is never sealed with (a session that far spent seals
// nothing more and must be keyed anew, long before any counter wraps).
class Session {
public:
    static constexpr uint64_t kLastCounter = ~uint64_t{0};
    // `sealedBefore`: how many were sealed under these keys already (0 for
    // a new session; a test starts near the end).
    explicit Session(const SessionKeys& keys, uint64_t sealedBefore = 0);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    uint64_t id() const { return keys.id; }
    // The SEALED datagram; empty once the counters are spent.
    Bytes seal(const uint8_t* body, size_t size);
    // The body of a SEALED of this session that authenticates and was not
    // taken before; nothing otherwise (and nothing is marked taken).
    std::optional<Bytes> open(const uint8_t* datagram, size_t size);
    uint64_t sent() const { return counter; }

private:
    SessionKeys keys;
    uint64_t counter = 0;
    ReplayWindow window;
};

// The session id a SEALED names; nothing for a datagram that is none.
std::optional<uint64_t> sealedSession(const uint8_t* datagram, size_t size);

}  // namespace net

// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/securechannel.h"

#include <algorithm>
#include <cstring>

#include <sodium.h>

namespace net {

namespace {

// What the host signs, so that no signature of another purpose is taken for one.
const char kContext[] = "quorrel race link 1";

// Builds and checks the datagrams of the handshake and of the sealed session, and turns keys into
// text people can compare. A greeting gets a cookie back; acceptEcho takes the echo only if that
// cookie checks, then signs fresh keys, and Initiator::accept verifies them and derives the
// matching pair. A Session made from those keys seals and opens what follows. Both ends share the
// byte layouts here, numbers with the highest byte first, so a change to one breaks the link with
// a peer that lacks it.
void putWord(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// The inverse of putWord: bytes 01 02 give 1 * 256 + 2 = 258. It reads without a bounds check, so
// the datagram's size has to be checked first.
uint64_t getWord(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

// acceptEcho signs these bytes and Initiator::accept rebuilds them to verify, so order and widths
// must be the same on both sides. Covering both ephemeral keys and the id stops a signature from
// one handshake fitting another.
Bytes signedPart(const uint8_t* greeterKey, const uint8_t* hostEphemeral, uint64_t id)
{
    // The terminating zero of the literal is left out.
    Bytes m(kContext, kContext + sizeof kContext - 1);
    m.insert(m.end(), greeterKey, greeterKey + 32);
    m.insert(m.end(), hostEphemeral, hostEphemeral + 32);
    uint8_t idBytes[8];
    putWord(idBytes, id, 8);
    m.insert(m.end(), idBytes, idBytes + 8);
    return m;
}

// Four zero bytes, then the counter in eight, which fills the 12 bytes of the IETF nonce.
// Different counters thus give different nonces, which the cipher needs under one key.
void nonceOf(uint64_t counter, uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES])
{
    std::memset(nonce, 0, crypto_aead_chacha20poly1305_IETF_NPUBBYTES);
    putWord(nonce + 4, counter, 8);
}

}  // namespace

bool sodiumReady()
{
    // A static local is initialised once, even with several threads arriving together. sodium_init
    // gives 1 when the library was already set up, so that counts as ready too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Identity Identity::generate()
{
    sodiumReady();
    std::array<uint8_t, 32> seed;
    randombytes_buf(seed.data(), seed.size());
    Identity id = fromSeed(seed);
    // The returned identity holds its own copy of the seed; this one would otherwise linger on the
    // stack.
    sodium_memzero(seed.data(), seed.size());
    return id;
}

Identity Identity::fromSeed(const std::array<uint8_t, 32>& seed)
{
    sodiumReady();
    Identity id;
    id.seedBytes = seed;
    // Deterministic: the same seed gives the same pair, so the seed alone is enough to restore an
    // identity.
    crypto_sign_seed_keypair(id.pub.data(), id.secret.data(), seed.data());
    return id;
}

Identity::Identity(const Identity&) = default;
Identity& Identity::operator=(const Identity&) = default;

Identity::~Identity()
{
    // A plain memset on a dying object may be optimised away; sodium_memzero is not. Each copy of
    // an identity wipes its own bytes.
    sodium_memzero(secret.data(), secret.size());
    sodium_memzero(seedBytes.data(), seedBytes.size());
}

std::array<uint8_t, 64> Identity::sign(const Bytes& message) const
{
    std::array<uint8_t, 64> signature;
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret.data());
    return signature;
}

namespace {
const char kBase32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr size_t kFingerprintChars = 16;  // 80 bits
}  // namespace

std::string fingerprint(const PublicKey& key)
{
    sodiumReady();
    uint8_t hash[32];
    crypto_generichash(hash, sizeof hash, key.data(), key.size(), nullptr, 0);
    std::string text;
    for (size_t i = 0; i < kFingerprintChars; ++i) {
        // Five bits at a time, the first byte's highest first.
        const size_t bit = i * 5;
        // Five bits may straddle two bytes, so a byte and its successor are joined and shifted
        // down. For i = 3 the bit is 15: byte 1, offset 7, shift 4, which takes the last bit of
        // byte 1 and the top four of byte 2. The last character reads up to hash[10], well inside
        // the 32 bytes.
        const unsigned pair = (static_cast<unsigned>(hash[bit / 8]) << 8) | hash[bit / 8 + 1];
        text.push_back(kBase32[(pair >> (11 - bit % 8)) & 31]);
        if (i % 4 == 3 && i + 1 < kFingerprintChars)
            text.push_back('-');
    }
    return text;
}

// Dashes are skipped wherever they stand, and `normal` is written only once the whole text has
// passed, so a failure leaves it as it was.
bool parseFingerprint(const std::string& text, std::string& normal)
{
    std::string letters;
    for (char c : text) {
        if (c == '-')
            continue;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        // strchr also finds the string's terminator, so a zero character needs its own test.
        if (!std::strchr(kBase32, upper) || upper == '\0')
            return false;
        letters.push_back(upper);
    }
    if (letters.size() != kFingerprintChars)
        return false;
    normal.clear();
    for (size_t i = 0; i < letters.size(); ++i) {
        normal.push_back(letters[i]);
        if (i % 4 == 3 && i + 1 < letters.size())
            normal.push_back('-');
    }
    return true;
}

std::string toHex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

// Takes either case and exactly two digits a byte: "a7" gives 10 * 16 + 7 = 167. A bad digit stops
// it midway, with the bytes before it already written, so the output counts only on true.
bool fromHex(const std::string& text, uint8_t* bytes, size_t size)
{
    if (text.size() != 2 * size)
        return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < size; ++i) {
        const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// The secret is drawn anew for each jar, so a cookie checks only with the jar that made it.
CookieJar::CookieJar()
{
    sodiumReady();
    randombytes_buf(secret.data(), secret.size());
}

CookieJar::~CookieJar()
{
    sodium_memzero(secret.data(), secret.size());
}

std::array<uint8_t, kCookieSize> CookieJar::make(uint32_t address, uint16_t port, const uint8_t* key,
                                                 uint32_t now) const
{
    uint8_t in[4 + 2 + 32 + 4];
    putWord(in, address, 4);
    putWord(in + 4, port, 2);
    std::memcpy(in + 6, key, 32);
    putWord(in + 38, now, 4);
    std::array<uint8_t, kCookieSize> cookie;
    // The time travels in clear ahead of the MAC because check() needs it to rebuild the same
    // input; the MAC covers it, so it cannot be altered.
    putWord(cookie.data(), now, 4);
    crypto_auth(cookie.data() + 4, in, sizeof in, secret.data());
    return cookie;
}

bool CookieJar::check(uint32_t address, uint16_t port, const uint8_t* key, const uint8_t* cookie, uint32_t now) const
{
    const uint32_t made = static_cast<uint32_t>(getWord(cookie, 4));
    // The first test keeps the unsigned subtraction from wrapping when the cookie's time is ahead
    // of `now`. An age of 10 still passes, 11 does not.
    if (made > now || now - made > kCookieLife)
        return false;
    uint8_t in[4 + 2 + 32 + 4];
    putWord(in, address, 4);
    putWord(in + 4, port, 2);
    std::memcpy(in + 6, key, 32);
    putWord(in + 38, made, 4);
    return crypto_auth_verify(cookie + 4, in, sizeof in, secret.data()) == 0;
}

Initiator::Initiator()
{
    sodiumReady();
    crypto_kx_keypair(pub.data(), secret.data());
}

Initiator::~Initiator()
{
    sodium_memzero(secret.data(), secret.size());
}

Bytes Initiator::greeting() const
{
    Bytes g(kGreetingSize, 0);
    g[0] = kGreeting;
    g[1] = kLinkVersion;
    std::copy(pub.begin(), pub.end(), g.begin() + 2);
    return g;
}

// Sends the same public key as greeting() did: the cookie's MAC covers it, so another key would
// fail the check.
Bytes Initiator::echo(const uint8_t* retry, size_t size) const
{
    if (size != kRetrySize || retry[0] != kRetry)
        return {};
    Bytes e(kEchoSize, 0);
    e[0] = kEcho;
    e[1] = kLinkVersion;
    std::copy(pub.begin(), pub.end(), e.begin() + 2);
    std::copy(retry + 1, retry + 1 + kCookieSize, e.begin() + 34);
    return e;
}

std::optional<SessionKeys> Initiator::accept(const uint8_t* datagram, size_t size, PublicKey& hostKey) const
{
    // The exact size keeps the fixed offsets below in range: the signature starts at 73 and its 64
    // bytes end at 137.
    if (size != kAcceptSize || datagram[0] != kAccept)
        return std::nullopt;
    SessionKeys keys;
    keys.id = getWord(datagram + 1, 8);
    const uint8_t* hostEphemeral = datagram + 9;
    // Filled in before the signature is verified, so the caller may use hostKey only when keys are
    // returned. Success shows that the sender holds this key, not that it is the host the caller
    // wanted.
    std::copy(datagram + 41, datagram + 73, hostKey.begin());
    const Bytes message = signedPart(pub.data(), hostEphemeral, keys.id);
    if (crypto_sign_verify_detached(datagram + 73, message.data(), message.size(), hostKey.data()) != 0)
        return std::nullopt;
    // The ends must take opposite roles, client here and server in acceptEcho, so that one's
    // receive key is the other's transmit key.
    if (crypto_kx_client_session_keys(keys.receive.data(), keys.transmit.data(), pub.data(), secret.data(),
                                      hostEphemeral) != 0)
        return std::nullopt;
    return keys;
}

Bytes answerGreeting(const uint8_t* datagram, size_t size, uint32_t address, uint16_t port, const CookieJar& jar,
                     uint32_t now)
{
    if (size != kGreetingSize || datagram[0] != kGreeting || datagram[1] != kLinkVersion)
        return {};
    const auto cookie = jar.make(address, port, datagram + 2, now);
    Bytes retry(kRetrySize);
    retry[0] = kRetry;
    std::copy(cookie.begin(), cookie.end(), retry.begin() + 1);
    return retry;
}

std::optional<PublicKey> echoKey(const uint8_t* datagram, size_t size)
{
    if (size != kEchoSize || datagram[0] != kEcho || datagram[1] != kLinkVersion)
        return std::nullopt;
    PublicKey key;
    std::copy(datagram + 2, datagram + 34, key.begin());
    return key;
}

bool echoCookieChecks(const uint8_t* datagram, size_t size, uint32_t address, uint16_t port, const CookieJar& jar,
                      uint32_t now)
{
    const std::optional<PublicKey> greeter = echoKey(datagram, size);
    return greeter && jar.check(address, port, greeter->data(), datagram + 34, now);
}

std::optional<Accepted> acceptEcho(const uint8_t* datagram, size_t size, uint32_t address, uint16_t port,
                                   const CookieJar& jar, const Identity& identity, uint32_t now)
{
    const std::optional<PublicKey> greeter = echoKey(datagram, size);
    // The cookie comes first, so that an echo from an unproven address costs no key exchange or
    // signature.
    if (!greeter || !echoCookieChecks(datagram, size, address, port, jar, now))
        return std::nullopt;
    Accepted a;
    a.greeterKey = *greeter;
    uint8_t ephemeral[crypto_kx_PUBLICKEYBYTES], ephemeralSecret[crypto_kx_SECRETKEYBYTES];
    // Every call makes a new key pair and id, so the same echo accepted twice yields two different
    // sessions.
    crypto_kx_keypair(ephemeral, ephemeralSecret);
    const bool keyed = crypto_kx_server_session_keys(a.keys.receive.data(), a.keys.transmit.data(), ephemeral,
                                                     ephemeralSecret, greeter->data()) == 0;
    // Wiped before the result is looked at, so that both ways out are covered.
    sodium_memzero(ephemeralSecret, sizeof ephemeralSecret);
    if (!keyed)
        return std::nullopt;  // a key no honest greeter sends
    randombytes_buf(&a.keys.id, sizeof a.keys.id);
    a.accept.resize(kAcceptSize);
    a.accept[0] = kAccept;
    putWord(a.accept.data() + 1, a.keys.id, 8);
    std::copy(ephemeral, ephemeral + 32, a.accept.begin() + 9);
    std::copy(identity.publicKey().begin(), identity.publicKey().end(), a.accept.begin() + 41);
    const auto signature = identity.sign(signedPart(greeter->data(), ephemeral, a.keys.id));
    std::copy(signature.begin(), signature.end(), a.accept.begin() + 73);
    return a;
}

bool ReplayWindow::fresh(uint64_t counter) const
{
    if (!any || counter > newest)
        return true;
    const uint64_t behind = newest - counter;
    // With newest = 100, counter 37 is 63 behind and judged by its bit, while 36 is 64 behind and
    // refused. The width test must come first, as a shift by 64 or more is undefined.
    return behind < kWidth && !((seen >> behind) & 1u);
}

void ReplayWindow::take(uint64_t counter)
{
    if (!any) {
        any = true;
        newest = counter;
        seen = 1;
        return;
    }
    if (counter > newest) {
        const uint64_t ahead = counter - newest;
        // Moves the marks along with the new newest: from 10 to 13 the shift is 3, so bit 3 now
        // stands for 10 and bit 0 for 13. A jump of 64 or more leaves no old mark in the window,
        // and shifting that far would be undefined.
        seen = ahead >= kWidth ? 1 : (seen << ahead) | 1;
        newest = counter;
        return;
    }
    const uint64_t behind = newest - counter;
    if (behind < kWidth)
        seen |= uint64_t{1} << behind;
}

Session::Session(const SessionKeys& keys, uint64_t sealedBefore) : keys(keys), counter(sealedBefore) {}

Session::~Session()
{
    sodium_memzero(keys.receive.data(), keys.receive.size());
    sodium_memzero(keys.transmit.data(), keys.transmit.size());
}

Bytes Session::seal(const uint8_t* body, size_t size)
{
    if (counter == kLastCounter)
        return {};  // the next would wrap to a nonce used already
    Bytes out(kSealedOverhead + size);
    out[0] = kSealed;
    putWord(out.data() + 1, keys.id, 8);
    // Taken and advanced before encrypting, so no two seals share a nonce.
    const uint64_t n = counter++;
    putWord(out.data() + 9, n, 8);
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    nonceOf(n, nonce);
    unsigned long long length = 0;
    // The header stays readable but goes in as additional data, so a changed id or counter makes
    // the peer's decryption fail.
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data() + kSealedHeader, &length, body, size, out.data(),
                                              kSealedHeader, nullptr, nonce, keys.transmit.data());
    return out;
}

std::optional<Bytes> Session::open(const uint8_t* datagram, size_t size)
{
    // An empty optional differs from any id, so this also drops what is short or not SEALED. The
    // size is thus at least kSealedOverhead and the subtractions below cannot wrap; exactly that
    // size opens to an empty body, which is not a failure.
    if (sealedSession(datagram, size) != keys.id)
        return std::nullopt;
    const uint64_t n = getWord(datagram + 9, 8);
    if (!window.fresh(n))
        return std::nullopt;
    uint8_t nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    nonceOf(n, nonce);
    Bytes body(size - kSealedOverhead);
    unsigned long long length = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(body.data(), &length, nullptr, datagram + kSealedHeader,
                                                  size - kSealedHeader, datagram, kSealedHeader, nonce,
                                                  keys.receive.data()) != 0)
        return std::nullopt;
    window.take(n);  // only once it authenticated: a forgery marks nothing
    return body;
}

// Reads the id without authenticating anything, so it only tells which session to try; open()
// decides whether the datagram is genuine.
std::optional<uint64_t> sealedSession(const uint8_t* datagram, size_t size)
{
    if (size < kSealedOverhead || datagram[0] != kSealed)
        return std::nullopt;
    return getWord(datagram + 1, 8);
}

}  // namespace net

// SPDX-License-Identifier: GPL-3.0-or-later
// The link's cryptography on its own, in bytes: the handshake, what a
// cookie binds, the seal and the replay window.
#include <gtest/gtest.h>

#include "net/securechannel.h"

using namespace net;

namespace {

// Times are bare numbers handed to each call, so no test waits on a clock. kNow has to stay above
// 0, because one case below uses kNow - 1 in unsigned arithmetic.
constexpr uint32_t kAddress = 0x7f000001, kNow = 1000;
constexpr uint16_t kPort = 4321;

// A handshake run as far as the joiner's echo, ready for acceptEcho. The members initialise each
// other in the order they are declared: greeting needs joiner, retry needs greeting and jar, echo
// needs retry. Moving one above what it uses would read an object not yet built.
struct Handshake {
    Identity host = Identity::generate();
    CookieJar jar;
    Initiator joiner;
    Bytes greeting = joiner.greeting();
    Bytes retry = answerGreeting(greeting.data(), greeting.size(), kAddress, kPort, jar, kNow);
    Bytes echo = joiner.echo(retry.data(), retry.size());
};

}  // namespace

TEST(SecureChannel, HandshakeKeysBothSidesAndNoAnswerIsLargerThanItsQuestion)
{
    Handshake h;
    ASSERT_EQ(h.greeting.size(), kGreetingSize);
    ASSERT_EQ(h.retry.size(), kRetrySize);
    ASSERT_EQ(h.echo.size(), kEchoSize);
    EXPECT_LE(h.retry.size(), h.greeting.size());
    const auto a = acceptEcho(h.echo.data(), h.echo.size(), kAddress, kPort, h.jar, h.host, kNow + 3);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->accept.size(), kAcceptSize);
    EXPECT_LE(a->accept.size(), h.echo.size());

    PublicKey signer;
    // signer is filled in by the call: the joiner learns from the accept whose key signed it, and
    // the test then compares that with the host's own.
    const auto keys = h.joiner.accept(a->accept.data(), a->accept.size(), signer);
    ASSERT_TRUE(keys);
    EXPECT_EQ(signer, h.host.publicKey());
    EXPECT_EQ(keys->id, a->keys.id);
    // The two key sets mirror each other: what one side seals with, the other opens with.
    EXPECT_EQ(keys->transmit, a->keys.receive);
    EXPECT_EQ(keys->receive, a->keys.transmit);

    // Both ways, and each side reads only the other's.
    Session joinerSide(*keys), hostSide(a->keys);
    const Bytes hello{10, 5, 'H', 'I'};
    const Bytes up = joinerSide.seal(hello.data(), hello.size());
    EXPECT_EQ(up.size(), hello.size() + kSealedOverhead);
    EXPECT_EQ(hostSide.open(up.data(), up.size()), hello);
    const Bytes down = hostSide.seal(hello.data(), hello.size());
    EXPECT_EQ(joinerSide.open(down.data(), down.size()), hello);
    // This is joinerSide's second seal, so its counter is not the one already taken from down. The
    // refusal comes from the key, not from the replay window.
    const Bytes own = joinerSide.seal(hello.data(), hello.size());
    EXPECT_FALSE(joinerSide.open(own.data(), own.size())) << "a side's own datagram is no message to it";
}

TEST(SecureChannel, AnEchoIsAcceptedOnlyFromTheAddressItsCookieWentToInTime)
{
    Handshake h;
    // Each refused row differs from the handshake in one thing. The life is inclusive: an echo
    // exactly kCookieLife old is taken, one unit older is not. A clock behind the cookie's making
    // is refused too, where a plain unsigned subtraction would wrap round to a huge age.
    const struct {
        const char* what;
        uint32_t address;
        uint16_t port;
        uint32_t now;
        bool accepted;
    } cases[] = {
        {"from its address", kAddress, kPort, kNow + kCookieLife, true},
        {"from another address", kAddress + 1, kPort, kNow, false},
        {"from another port", kAddress, kPort + 1, kNow, false},
        {"too late", kAddress, kPort, kNow + kCookieLife + 1, false},
        {"before it was made", kAddress, kPort, kNow - 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acceptEcho(h.echo.data(), h.echo.size(), c.address, c.port, h.jar, h.host, c.now).has_value(),
                  c.accepted)
            << c.what;

    // The cookie is bound to the greeter's key: another key with it is refused.
    Bytes other = Initiator().echo(h.retry.data(), h.retry.size());
    EXPECT_FALSE(acceptEcho(other.data(), other.size(), kAddress, kPort, h.jar, h.host, kNow));
    // And to the jar's secret: another host's jar refuses it.
    CookieJar otherJar;
    EXPECT_FALSE(acceptEcho(h.echo.data(), h.echo.size(), kAddress, kPort, otherJar, h.host, kNow));
    // Greetings of another size or version get no answer at all.
    Bytes shortGreeting(h.greeting.begin(), h.greeting.end() - 1);
    // An empty result is how answerGreeting says there is nothing to send.
    EXPECT_TRUE(answerGreeting(shortGreeting.data(), shortGreeting.size(), kAddress, kPort, h.jar, kNow).empty());
    Bytes otherVersion = h.greeting;
    // Byte 1 of a greeting carries the version. The size is left right, so the version alone
    // decides here.
    otherVersion[1] = kLinkVersion + 1;
    EXPECT_TRUE(answerGreeting(otherVersion.data(), otherVersion.size(), kAddress, kPort, h.jar, kNow).empty());
}

TEST(SecureChannel, AnAcceptIsTakenOnlyWithItsSignatureWhole)
{
    Handshake h;
    const auto a = acceptEcho(h.echo.data(), h.echo.size(), kAddress, kPort, h.jar, h.host, kNow);
    ASSERT_TRUE(a);
    PublicKey signer;
    // Any byte changed (the id, either key, the signature) breaks it.
    for (size_t i = 1; i < a->accept.size(); i += 7) {
        Bytes altered = a->accept;
        altered[i] ^= 0x20;
        EXPECT_FALSE(h.joiner.accept(altered.data(), altered.size(), signer)) << "byte " << i;
    }
    // Another joiner's handshake: signed for a key that is not ours.
    Initiator other;
    EXPECT_FALSE(other.accept(a->accept.data(), a->accept.size(), signer));
    // Another host's key in it, the signature left: refused.
    Bytes swapped = a->accept;
    const PublicKey stranger = Identity::generate().publicKey();
    // 41 is where the host's key starts in an accept. It is written out by hand, so a change to
    // the accept's layout must change it here as well, or the copy would overwrite some other
    // field.
    std::copy(stranger.begin(), stranger.end(), swapped.begin() + 41);
    EXPECT_FALSE(h.joiner.accept(swapped.data(), swapped.size(), signer));
}

TEST(SecureChannel, SealedDatagramsOpenOnceAndOnlyWhole)
{
    SessionKeys keys;
    keys.id = 0x1122334455667788u;
    keys.receive.fill(7);
    keys.transmit.fill(7);  // one key both ways: a session that reads itself
    Session sender(keys), receiver(keys);
    const Bytes body{15, 5, 1, 2, 3, 4};
    const Bytes d = sender.seal(body.data(), body.size());
    EXPECT_EQ(sealedSession(d.data(), d.size()), keys.id);
    // Each byte is changed in turn, the header's included, so the id and counter that travel in
    // the open are covered by the seal too. The same receiver gets these forgeries before the real
    // datagram: if open marked a counter taken before checking the seal, the real one would then
    // be refused as a copy.
    for (size_t i = 0; i < d.size(); ++i) {
        Bytes altered = d;
        altered[i] ^= 1;
        EXPECT_FALSE(receiver.open(altered.data(), altered.size())) << "byte " << i;
    }
    Bytes cut(d.begin(), d.end() - 1);
    EXPECT_FALSE(receiver.open(cut.data(), cut.size()));
    EXPECT_EQ(receiver.open(d.data(), d.size()), body) << "the forgeries marked nothing taken";
    EXPECT_FALSE(receiver.open(d.data(), d.size())) << "a copy";
    SessionKeys otherKeys = keys;
    // Just the receiving key differs, and other starts with an empty window, so neither the id nor
    // a replay can be what refuses next.
    otherKeys.receive.fill(8);
    Session other(otherKeys);
    const Bytes next = sender.seal(body.data(), body.size());
    EXPECT_FALSE(other.open(next.data(), next.size())) << "another key";
}

TEST(SecureChannel, TheReplayWindowTakesEachCounterOnceAndTheLast64)
{
    // The steps share one window, so their order matters. Once 100 is taken the window spans 37 to
    // 100: 37 is still fresh, 36 is out. Once 1000 is taken it spans 937 to 1000, so 936 is
    // refused though it was never seen.
    ReplayWindow w;
    const struct {
        uint64_t counter;
        bool fresh;
    } steps[] = {
        {5, true},  {5, false}, {3, true},  {3, false}, {4, true},  {100, true}, {37, true},
        {36, false},  // 64 behind the newest: out of the window
        {99, true}, {99, false}, {37, false}, {1000, true}, {999, true}, {936, false}, {937, true},
        {1001, true}, {1000, false},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(w.fresh(s.counter), s.fresh) << s.counter;
        // fresh only asks and take records, so asking twice changes nothing. A counter is taken
        // only after fresh has agreed to it.
        if (w.fresh(s.counter))
            w.take(s.counter);
    }

    // The edges of a jump: by 63 the old newest is still in the window (and
    // taken), by 64 it falls out; the first counter and the last.
    constexpr uint64_t kLast = ~uint64_t{0};
    // An empty window must differ from one that has taken 0, or the first step would fail. From 63
    // to 126 is a jump of 63, leaving 63 to 126: 63 is refused as taken, 64 is fresh, 62 is out.
    // From 126 to 190 is a jump of 64, leaving 127 to 190, so 126 is out and 127 fresh.
    ReplayWindow edges;
    const struct {
        uint64_t counter;
        bool fresh;
    } jumps[] = {
        {0, true},          {0, false},          {63, true},         {0, false},  {1, true},
        {126, true},        {63, false},         {64, true},         {62, false}, {190, true},
        {126, false},       {127, true},         {kLast - 64, true}, {kLast, true}, {kLast, false},
        {kLast - 64, false}, {kLast - 63, true}, {kLast - 63, false}, {190, false},
    };
    for (const auto& s : jumps) {
        EXPECT_EQ(edges.fresh(s.counter), s.fresh) << s.counter;
        if (edges.fresh(s.counter))
            edges.take(s.counter);
    }
}

TEST(SecureChannel, ASessionNeverSealsTwiceWithOneNonceAndStopsBeforeItsCounterWraps)
{
    SessionKeys keys;
    keys.id = 42;
    keys.receive.fill(3);
    keys.transmit.fill(3);
    Session fresh(keys), receiver(keys);
    const Bytes body{12, 5, 9};
    const Bytes first = fresh.seal(body.data(), body.size());
    const Bytes second = fresh.seal(body.data(), body.size());
    // Bytes 9 to 16 of a sealed datagram hold its counter.
    EXPECT_NE(Bytes(first.begin() + 9, first.begin() + 17), Bytes(second.begin() + 9, second.begin() + 17))
        << "each seal its own counter";
    EXPECT_NE(Bytes(first.begin() + kSealedHeader, first.end()), Bytes(second.begin() + kSealedHeader, second.end()))
        << "the same body, another nonce: another cipher text";

    // Near the end of the counters: the one before the last is the last sealed.
    Session spent(keys, Session::kLastCounter - 1);
    const Bytes last = spent.seal(body.data(), body.size());
    ASSERT_EQ(last.size(), body.size() + kSealedOverhead);
    EXPECT_EQ(receiver.open(last.data(), last.size()), body);
    // Running out shows as an empty result, not an exception, so a caller must check for it before
    // sending. The second call shows the refusal lasts.
    EXPECT_TRUE(spent.seal(body.data(), body.size()).empty()) << "no counter left that was not used";
    EXPECT_TRUE(spent.seal(body.data(), body.size()).empty()) << "and never wraps to 0";
}

TEST(SecureChannel, FingerprintsReadAsTypedAndTellKeysApart)
{
    const Identity a = Identity::generate(), b = Identity::generate();
    const std::string fa = fingerprint(a.publicKey());
    // Four groups of four characters and three dashes: 16 + 3 = 19.
    EXPECT_EQ(fa.size(), 19u);
    EXPECT_EQ(fa[4], '-');
    EXPECT_NE(fa, fingerprint(b.publicKey()));
    EXPECT_EQ(fa, fingerprint(Identity::fromSeed(a.seed()).publicKey())) << "a key from its seed is the same";
    std::string normal;
    std::string lower = fa;
    // The cast to unsigned char is needed: tolower is undefined for a negative char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string bare;
    for (char c : fa)
        if (c != '-')
            bare.push_back(c);
    // Case and dashes are forgiven on the way in, and normal comes back in the one form
    // fingerprint prints, so the two can be compared as strings.
    for (const std::string& typed : {fa, lower, bare}) {
        ASSERT_TRUE(parseFingerprint(typed, normal)) << typed;
        EXPECT_EQ(normal, fa);
    }
    // Empty, one character short, one too many, and last a text of the right length and dashes,
    // which its characters alone must rule out.
    for (const std::string& bad : {std::string(""), fa.substr(1), fa + "A", std::string("ABCD-EFGH-IJKL-MNO1")})
        EXPECT_FALSE(parseFingerprint(bad, normal)) << bad;
}

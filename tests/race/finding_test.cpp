// SPDX-License-Identifier: GPL-3.0-or-later
// Finding races: the datagrams and their sizes (no answer larger than its
// question, a list's no more than three times), what a host answers on its
// race port, and the list of servers: only what answered its challenge is
// listed, entries go when their heartbeats stop, it stays bounded, and only
// a source that proved itself pages on. Over the loopback with real sockets,
// on a clock the tests drive.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <SFML/Network.hpp>
#include <gtest/gtest.h>

#include "finding_fixture.h"
#include "race/finding/listservice.h"
#include "race/finding/registry.h"
#include "race/finding/scanner.h"

using namespace race::finding;
using findingtest::largest;
using findingtest::listingOf;
using findingtest::Raw;
using findingtest::Server;


// Each message reads back as it was written; FIND and QUERY are padded to
// their one size, and what answers them is never larger: FOUND and the list's
// CHALLENGE and LISTED at most the size of what they answer, a PAGE at most
// three times a QUERY.
TEST(FindingWire, MessagesReadBackAndAnswersAreNoLargerThanTheirQuestions)
{
    EXPECT_EQ(find(7).size(), kFindSize);
    EXPECT_EQ(readFind(find(7).data(), kFindSize), 7u);
    EXPECT_EQ(query({}).size(), kQuerySize);

    Found f;
    f.nonce = 0x0102030405060708ull;
    f.instance = 99;
    f.kind = HostKind::Server;
    f.listing = largest();
    f.listing.phase = RoundPhase::Racing;
    const Bytes foundBytes = found(f);
    EXPECT_LE(foundBytes.size(), kFindSize);
    const auto back = readFound(foundBytes.data(), foundBytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nonce, f.nonce);
    EXPECT_EQ(back->kind, HostKind::Server);
    EXPECT_EQ(back->listing, f.listing);

    // The smallest REGISTER (a name of one letter, no key) against the largest answers.
    const Bytes smallest = registration({0, listingOf("A")});
    EXPECT_EQ(smallest.size(), 16u);
    EXPECT_LE(challenge(~0ull).size(), smallest.size());
    EXPECT_LE(listed({~0ull, true}).size(), smallest.size());
    const Bytes big = registration({42, largest()});
    EXPECT_EQ(readRegistration(big.data(), big.size())->listing, largest());
    EXPECT_EQ(readRegistration(big.data(), big.size())->cookie, 42u);

    Query q;
    q.cookie = 5;
    q.after = placeOf(0x7f000001, 25565);
    q.pages = kMostPages;
    const Bytes qb = query(q);
    const auto qBack = readQuery(qb.data(), qb.size());
    ASSERT_TRUE(qBack);
    EXPECT_EQ(qBack->after, q.after);
    EXPECT_EQ(qBack->pages, kMostPages);
    EXPECT_EQ(kPageSize, 3 * kQuerySize);
}

// What no host, list or game sends is read as nothing at all.
TEST(FindingWire, RefusesWhatNoPeerSends)
{
    const Bytes goodFind = find(1);
    Bytes otherVersion = goodFind;
    otherVersion[1] = kVersion + 1;
    Bytes padded = goodFind;
    padded[100] = 1;
    Bytes shortFind = goodFind;
    shortFind.pop_back();
    Bytes longFind = goodFind;
    longFind.push_back(0);
    for (const Bytes& b : {otherVersion, padded, shortFind, longFind})
        EXPECT_FALSE(readFind(b.data(), b.size()));

    struct Case {
        const char* what;
        Listing listing;
    };
    Listing tooMany = listingOf("A", 5);
    tooMany.most = 4;
    Listing noRoom = listingOf("A");
    noRoom.most = 0;
    const std::vector<Case> cases{
        {"an empty name", listingOf("")},
        {"a name of spaces", listingOf("   ")},
        {"a control character", listingOf("A\nB")},
        {"a name too long", listingOf(std::string(kMaxServerName + 1, 'N'))},
        {"a key with a space", listingOf("A", 0, "AB CD")},
        {"a key too long", listingOf("A", 0, std::string(kMaxFingerprint + 1, 'F'))},
        {"more players than room", tooMany},
        {"no room", noRoom},
    };
    for (const Case& c : cases) {
        const Bytes b = registration({0, c.listing});
        EXPECT_FALSE(readRegistration(b.data(), b.size())) << c.what;
    }
    Bytes phase = registration({0, listingOf("A")});
    phase[12] = 4;  // no such round phase
    EXPECT_FALSE(readRegistration(phase.data(), phase.size()));
    Bytes trailing = registration({0, listingOf("A")});
    trailing.push_back(0);
    EXPECT_FALSE(readRegistration(trailing.data(), trailing.size()));
    Bytes cut = registration({0, listingOf("ABC")});
    cut.pop_back();
    EXPECT_FALSE(readRegistration(cut.data(), cut.size()));
    // A page's entries come in the list's order, each after the one before.
    Page p;
    p.entries = {{placeOf(2, 1), listingOf("B")}, {placeOf(1, 1), listingOf("A")}};
    const Bytes unordered = page(p);
    EXPECT_FALSE(readPage(unordered.data(), unordered.size()));
    Query zeroPages;
    zeroPages.pages = 0;
    EXPECT_FALSE(readQuery(query(zeroPages).data(), kQuerySize));
}

// A server answers each FIND on its race port with one FOUND: its name,
// players, round and key, the FIND's nonce back, no larger than the FIND.
// A FIND of another size or padding, or any other datagram of the protocol,
// gets nothing; nor does a CHALLENGE from anyone but its list.
TEST(FindingOnTheNetwork, AServerAnswersEachFindOnceNoLarger)
{
    Server server("ALPHA");
    server.fingerprint = "K3Y-F1NG-3RPR-1NT0";
    Raw game;
    Bytes shortFind = find(1);
    shortFind.resize(kFindSize - 1);
    Bytes dirty = find(2);
    dirty.back() = 1;
    for (const Bytes& b : {shortFind, dirty, registration({0, listingOf("X")}), challenge(3), find(4), find(5)})
        game.send(b, server.port());
    server.update(1.0);
    const std::vector<Bytes> answers = game.received();
    ASSERT_EQ(answers.size(), 2u);
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_LE(answers[i].size(), kFindSize);
        const auto f = readFound(answers[i].data(), answers[i].size());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->nonce, 4u + i);
        EXPECT_EQ(f->instance, 0x5e77e7u);
        EXPECT_EQ(f->kind, HostKind::Server);
        EXPECT_EQ(f->listing.name, "ALPHA");
        EXPECT_EQ(f->listing.players, 0);
        EXPECT_EQ(f->listing.most, race::kMaxNumber);
        EXPECT_EQ(f->listing.phase, RoundPhase::Waiting);
        EXPECT_EQ(f->listing.fingerprint, "K3Y-F1NG-3RPR-1NT0");
    }
    EXPECT_TRUE(server.lines.empty());
    // The race goes on beside it: nothing of this reached the host.
    EXPECT_EQ(server.hosting.host.dropped, 0);
}

// Nothing is listed until the registering address brings back the cookie
// its CHALLENGE carried; a cookie holds for that address and port alone, and
// for two epochs at most. The heartbeats that bring it keep the entry, with
// what it says now.
TEST(ServerList, ListsOnlyWhatAnsweredItsChallenge)
{
    Registry list({});
    std::vector<Bytes> out;
    const uint32_t a = 0x0a000001, b = 0x0a000002;
    const auto send = [&](const Registration& r, uint32_t address, unsigned short port, double now) {
        out.clear();
        const Bytes bytes = registration(r);
        list.receive(bytes.data(), bytes.size(), address, port, now, out);
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? Bytes() : out.front();
    };
    const Bytes first = send({0, listingOf("ALPHA")}, a, 25565, 1.0);
    const auto cookie = readChallenge(first.data(), first.size());
    ASSERT_TRUE(cookie);
    EXPECT_EQ(list.size(), 0u);
    // Another address, or another port, with that cookie: challenged, not listed.
    EXPECT_TRUE(readChallenge(send({*cookie, listingOf("ALPHA")}, b, 25565, 1.5).data(), 10));
    EXPECT_TRUE(readChallenge(send({*cookie, listingOf("ALPHA")}, a, 25566, 1.5).data(), 10));
    EXPECT_TRUE(readChallenge(send({*cookie ^ 1, listingOf("ALPHA")}, a, 25565, 1.5).data(), 10));
    EXPECT_EQ(list.size(), 0u);

    const Bytes ok = send({*cookie, listingOf("ALPHA", 3)}, a, 25565, 2.0);
    const auto l = readListed(ok.data(), ok.size());
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->full);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.all()[0].place, placeOf(a, 25565));
    EXPECT_EQ(list.all()[0].listing.players, 3);

    // A heartbeat in the next epoch with the old cookie still holds, and
    // brings a new one; two epochs on, the old one is refused.
    const double later = 2.0 + Registry::kCookieEpoch;
    const auto newer = readListed(send({*cookie, listingOf("ALPHA", 5)}, a, 25565, later).data(), 11);
    ASSERT_TRUE(newer);
    EXPECT_EQ(list.all()[0].listing.players, 5);
    EXPECT_TRUE(readListed(send({newer->cookie, listingOf("ALPHA")}, a, 25565, later + 1.0).data(), 11));
    EXPECT_TRUE(readChallenge(send({*cookie, listingOf("ALPHA")}, a, 25565, later + 2 * Registry::kCookieEpoch).data(), 10));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.listedNew, 1);
}

// At most maxEntries servers, and perAddress of one address; each address's
// registrations are limited, and one address's flood leaves another's alone.
TEST(ServerList, StaysBoundedUnderAFlood)
{
    Registry::Limits limits;
    limits.maxEntries = 4;
    limits.perAddress = 2;
    Registry list(limits, 1);  // a key under which addresses 9 and 10 share no slot
    std::vector<Bytes> out;
    const auto registerAt = [&](uint32_t address, unsigned short port, double now) {
        out.clear();
        Bytes b = registration({0, listingOf("S")});
        list.receive(b.data(), b.size(), address, port, now, out);
        if (out.empty())
            return std::optional<Listed>();
        const auto c = readChallenge(out[0].data(), out[0].size());
        out.clear();
        b = registration({c.value_or(0), listingOf("S")});
        list.receive(b.data(), b.size(), address, port, now, out);
        return out.empty() ? std::optional<Listed>() : readListed(out[0].data(), out[0].size());
    };
    EXPECT_FALSE(registerAt(1, 1, 0.0)->full);
    EXPECT_FALSE(registerAt(1, 2, 0.0)->full);
    EXPECT_TRUE(registerAt(1, 3, 0.0)->full);  // a third port of one address
    EXPECT_FALSE(registerAt(2, 1, 0.0)->full);
    EXPECT_FALSE(registerAt(3, 1, 0.0)->full);
    EXPECT_TRUE(registerAt(4, 1, 0.0)->full);  // the list is full
    EXPECT_EQ(list.size(), 4u);

    // Address 9 floods REGISTERs at one instant: a bounded number is answered.
    int answered = 0;
    for (int i = 0; i < 1000; ++i) {
        out.clear();
        const Bytes b = registration({0, listingOf("S")});
        list.receive(b.data(), b.size(), 9, static_cast<unsigned short>(i), 1.0, out);
        answered += static_cast<int>(out.size());
    }
    EXPECT_EQ(answered, static_cast<int>(limits.registrationsAtOnce));
    EXPECT_EQ(list.refusedRate, 1000 - answered);
    out.clear();
    const Bytes other = registration({0, listingOf("S")});
    list.receive(other.data(), other.size(), 10, 1, 1.0, out);
    EXPECT_EQ(out.size(), 1u);  // its neighbour is heard
    // Once the entries expire, their places are free again.
    list.expire(1.0 + limits.expireAfter + 1.0);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(registerAt(4, 1, 100.0)->full);
}

// A QUERY without a good cookie gets one PAGE; the PAGE's cookie lets that
// source (and only it) ask for up to kMostPages at once. Every PAGE is at
// most three times the QUERY, the pages follow one another, and walking
// them gives every entry once, in order.
TEST(ServerList, OnlyAProvenSourcePagesOn)
{
    Registry::Limits limits;
    limits.perAddress = 1000;
    Registry list(limits);
    std::vector<Bytes> out;
    const int servers = 300;
    for (int i = 0; i < servers; ++i) {
        // The largest listings: the fewest to a page.
        const uint32_t address = 0x0a000000u + static_cast<uint32_t>(i / 10);
        const unsigned short port = static_cast<unsigned short>(25565 + i % 10);
        Bytes b = registration({0, largest()});
        out.clear();
        list.receive(b.data(), b.size(), address, port, i, out);
        b = registration({*readChallenge(out[0].data(), out[0].size()), largest()});
        list.receive(b.data(), b.size(), address, port, i, out);
    }
    ASSERT_EQ(list.size(), static_cast<size_t>(servers));
    const double now = servers;

    const uint32_t game = 0xc0a80005, other = 0xc0a80006;
    const auto ask = [&](const Query& q, uint32_t from) {
        out.clear();
        const Bytes b = query(q);
        list.receive(b.data(), b.size(), from, 40000, now, out);
        std::vector<Page> pages;
        for (const Bytes& o : out) {
            EXPECT_LE(o.size(), 3 * b.size());
            pages.push_back(readPage(o.data(), o.size()).value());
        }
        return pages;
    };
    Query q;
    q.pages = kMostPages;  // asked for, but a stranger gets one
    const std::vector<Page> first = ask(q, game);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].total, static_cast<uint32_t>(servers));
    EXPECT_TRUE(first[0].more);
    EXPECT_EQ(first[0].entries.size(), (kPageSize - kPageHeader) / entrySize(largest()));

    // Another address with this cookie is a stranger too.
    q.cookie = first[0].cookie;
    q.after = first[0].entries.back().place;
    EXPECT_EQ(ask(q, other).size(), 1u);

    std::vector<Entry> walked = first[0].entries;
    for (int asks = 0; asks < 100 && walked.size() < static_cast<size_t>(servers); ++asks) {
        q.after = walked.back().place;
        const std::vector<Page> pages = ask(q, game);
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(pages.size() == static_cast<size_t>(kMostPages) || !pages.back().more);
        for (const Page& p : pages) {
            EXPECT_EQ(p.after, walked.back().place);
            walked.insert(walked.end(), p.entries.begin(), p.entries.end());
        }
        q.cookie = pages.back().cookie;
    }
    EXPECT_EQ(walked, list.all());
    // A query of another size is no query.
    Bytes shortQuery = query(q);
    shortQuery.pop_back();
    out.clear();
    list.receive(shortQuery.data(), shortQuery.size(), game, 40000, now, out);
    EXPECT_TRUE(out.empty());
}

// quorrel_list's service over the loopback, as servers and a game use it:
// two servers register by their beacons and are listed; a REGISTER from a
// socket that never answers the challenge is not; a game's scanner gets
// both, each with its own ping; one server stops, and its entry expires
// while the other's heartbeats keep it, on the list and in the game.
TEST(ServerList, TwoServersRegisterAndOneExpires)
{
    ListService service(0, {});
    ASSERT_TRUE(service.bound());
    Server alpha("ALPHA", 1), beta("BETA", 2);
    beta.fingerprint = "BETA-KEY";
    for (Server* s : {&alpha, &beta})
        s->beacon.listAt(sf::IpAddress::LocalHost, service.localPort);
    Raw liar;  // registers as a victim would look: never answers
    liar.send(registration({0, listingOf("VICTIM")}), service.localPort);

    double now = 0.0;
    const auto pump = [&](std::initializer_list<Server*> running) {
        for (int i = 0; i < 4; ++i) {
            for (Server* s : running)
                s->update(now);
            service.update(now);
        }
    };
    pump({&alpha, &beta});
    EXPECT_EQ(service.registry.size(), 2u);
    EXPECT_TRUE(alpha.beacon.listed());
    EXPECT_EQ(alpha.lines, std::vector<std::string>{"Listed by 127.0.0.1:" + std::to_string(service.localPort)});
    EXPECT_EQ(liar.received().size(), 1u);  // its challenge, and nothing more

    Scanner game({});
    game.askList(sf::IpAddress::LocalHost, service.localPort);
    for (int i = 0; i < 10 && game.listState() == Scanner::ListState::Asking; ++i) {
        game.update(now);
        pump({&alpha, &beta});
    }
    for (int i = 0; i < 4; ++i) {  // the servers' answers to the game's FINDs
        pump({&alpha, &beta});
        game.update(now);
    }
    ASSERT_EQ(game.listState(), Scanner::ListState::Done);
    std::vector<Scanner::Host> hosts = game.hosts();
    ASSERT_EQ(hosts.size(), 2u);
    std::set<std::string> names;
    for (const Scanner::Host& h : hosts) {
        names.insert(h.listing.name);
        EXPECT_FALSE(h.onNetwork);
        EXPECT_GE(h.ping, 0.0);  // each was asked itself
        EXPECT_EQ(h.address, sf::IpAddress::LocalHost);
        EXPECT_EQ(h.listing.fingerprint, h.port == beta.port() ? "BETA-KEY" : "");
    }
    EXPECT_EQ(names, (std::set<std::string>{"ALPHA", "BETA"}));

    // BETA stops; ALPHA beats on. Past the time an entry lasts without a
    // beat, BETA is gone from the list, and from the game's rows once it
    // walked the list again.
    const double end = service.registry.limits.expireAfter + Scanner::kWalkAgain + 2.0;
    for (; now < end; now += 0.5) {
        pump({&alpha});
        game.update(now);
    }
    ASSERT_EQ(service.registry.size(), 1u);
    hosts = game.hosts();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].listing.name, "ALPHA");
    EXPECT_EQ(service.registry.all()[0].place, placeOf(sf::IpAddress::LocalHost.toInteger(), alpha.port()));
    EXPECT_EQ(service.registry.expired, 1);
    EXPECT_EQ(alpha.lines.size(), 1u);  // said once, however many beats
}

// A list that does not answer is said once, and the server keeps trying.
TEST(ServerList, ASilentListIsSaidOnce)
{
    Raw nobody;
    Server alpha("ALPHA");
    alpha.beacon.listAt(sf::IpAddress::LocalHost, nobody.port());
    for (double now = 0.0; now < 10 * kHeartbeat; now += 1.0)
        alpha.update(now);
    EXPECT_EQ(alpha.lines, std::vector<std::string>{"The list 127.0.0.1:" + std::to_string(nobody.port()) +
                                                    " does not answer: registering again every 10 s"});
    EXPECT_EQ(nobody.received().size(), 10u);  // one REGISTER a heartbeat
}

// A list, honest or not, cannot make a game send FINDs at one machine's
// every port: of one address a game takes 32 entries, as a list holds.
TEST(ServerList, AGameTakesNoMoreOfOneAddressThanAListHolds)
{
    Raw list;
    Scanner game({});
    game.askList(sf::IpAddress::LocalHost, list.port());
    game.update(0.0);
    ASSERT_EQ(list.received().size(), 1u);  // its QUERY
    Page p;
    for (unsigned short port = 1; port <= 40; ++port)
        p.entries.push_back({placeOf(0x7f000009, port), listingOf("MANY")});
    p.total = 40;
    const long before = game.sent;
    list.socket.send(page(p).data(), page(p).size(), sf::IpAddress::LocalHost, game.localPort());
    game.update(0.0);
    EXPECT_EQ(game.hosts().size(), static_cast<size_t>(Scanner::kMostOfAnAddress));
    EXPECT_LE(game.sent - before, Scanner::kProbesPerUpdate);
    for (double now = 0.0; now < Scanner::kProbeEvery; now += 0.1)
        game.update(now);
    EXPECT_EQ(game.sent - before, Scanner::kMostOfAnAddress) << "one FIND each, in the first seconds";
}

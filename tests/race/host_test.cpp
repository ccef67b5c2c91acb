// SPDX-License-Identifier: GPL-3.0-or-later
// The race host over the loopback, with real peer links and joiners on a
// clock the tests drive: admission and race numbers, what every joiner is
// told, the rounds as each joiner prints them, and what strangers, liars and
// forged senders can (not) do.
#include <cstdio>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "loopback.h"

using namespace racetest;
using race::PlayerState;

namespace {

std::vector<int> numbersOf(const std::vector<race::RelayedPlayer>& players)
{
    std::vector<int> numbers;
    for (const auto& p : players)
        numbers.push_back(p.number);
    return numbers;
}

std::vector<int> numbersIn(const race::RoundInfo& round)
{
    std::vector<int> numbers;
    for (const auto& e : round.players)
        numbers.push_back(e.number);
    return numbers;
}

}  // namespace

TEST(RaceHost, KeyedHashIsSipHash24)
{
    // The reference vector: key 00..0f, message 00..0e.
    const uint64_t key[2] = {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    unsigned char message[15];
    for (int i = 0; i < 15; ++i)
        message[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(race::keyedHash(key, message, sizeof message), 0xa129ca6149be45e5ull);
    EXPECT_EQ(race::keyedHash(key, message, 0), 0x726fdb47dd0e0e31ull);  // the empty message
    EXPECT_EQ(race::keyedHash(key, message, 8), 0x93f5f5799a932462ull);  // exactly one word
}

TEST(RaceHost, ThreeJoinersRaceARoundAndEveryoneTellsItAlike)
{
    Race r;
    Joiner& ann = r.join("ANN");
    Joiner& bob = r.join("BOB");
    Joiner& cat = r.join("CAT");
    std::vector<Joiner*> all{&ann, &bob, &cat};
    EXPECT_EQ(ann.client->number(), 1);
    EXPECT_EQ(bob.client->number(), 2);
    EXPECT_EQ(cat.client->number(), 3);

    // Everyone knows everyone, and each says the others joined, once.
    const std::map<int, std::string> everyone{{1, "ANN"}, {2, "BOB"}, {3, "CAT"}};
    ASSERT_TRUE(r.pumpUntil([&] {
        return std::all_of(all.begin(), all.end(), [&](Joiner* j) { return j->client->roster() == everyone; });
    }));
    r.pumpFor(2.5);  // rosters repeated: no line again
    for (Joiner* j : all)
        for (const auto& [number, name] : everyone) {
            const std::string line = "player " + std::to_string(number) + " (" + name + ") joined";
            EXPECT_EQ(count(j->lines, line), number == j->client->number() ? 0 : 1) << line;
            EXPECT_EQ(count(r.hosting->lines, line), 1) << line;
        }

    // Two press START: one round, for those two, with one seed.
    ann.client->start(r.now);
    bob.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round() && bob.client->round(); }));
    const race::RoundInfo hostRound = r.host().roundInfo(r.now);
    EXPECT_EQ(numbersIn(hostRound), (std::vector<int>{1, 2}));
    EXPECT_EQ(count(r.hosting->lines, "round 1: seed 100"), 1);
    for (Joiner* j : {&ann, &bob}) {
        EXPECT_EQ(j->client->round()->round, 1);
        EXPECT_EQ(j->client->round()->seed, 100u);
        EXPECT_EQ(count(j->lines, "round 1: seed 100"), 1);
        // GO on the joiner's own clock (the same clock here, so it must agree).
        const double offset = j->client->hostTime(r.now) - r.now;
        EXPECT_NEAR(j->client->round()->go - offset, hostRound.go, 0.005);
    }
    EXPECT_FALSE(cat.client->round());

    // The third presses START during the countdown: in the same round at once.
    cat.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return cat.client->round().has_value(); }));
    EXPECT_EQ(cat.client->round()->round, 1);
    EXPECT_EQ(cat.client->round()->seed, 100u);
    EXPECT_EQ(numbersIn(r.host().roundInfo(r.now)), (std::vector<int>{1, 2, 3}));

    ASSERT_TRUE(r.pumpUntil([&] { return r.host().roundInfo(r.now).phase == race::Phase::Racing; }));
    for (size_t i = 0; i < all.size(); ++i)
        r.startingState(*all[i], kStartX + static_cast<float>(i));
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->others().size() == 2; }));
    EXPECT_EQ(numbersOf(ann.client->others()), (std::vector<int>{2, 3}));

    // ANN climbs above the winning height: the host times it, everyone prints its line.
    r.pumpFor(0.5);
    ann.client->sendState(stateAt(1, 1.5f, kStartX, 61.0f, kStartZ), r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return !starting(r.hosting->lines, "player 1 (ANN) won after ").empty(); }));
    const std::string annWon = starting(r.hosting->lines, "player 1 (ANN) won after ")[0];
    ASSERT_TRUE(r.pumpUntil([&] {
        return std::all_of(all.begin(), all.end(), [&](Joiner* j) { return count(j->lines, annWon) == 1; });
    }));

    r.pumpFor(1.0);
    bob.client->sendState(stateAt(1, 2.0f, kStartX + 1.0f, 61.0f, kStartZ), r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return !starting(r.hosting->lines, "player 2 (BOB) won after ").empty(); }));

    // CAT leaves its level; a state it sent after its LEFT (as one in flight
    // would arrive) puts it back neither in the level nor in the round.
    const long lateBefore = r.host().late;
    cat.client->left(r.now);
    cat.client->sendState(stateAt(1, 3.0f, kStartX + 2.0f, 41.0f, kStartZ), r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return !starting(r.hosting->lines, "round 1 results: ").empty(); }));
    EXPECT_FALSE(r.host().players().at(3).inLevel);
    EXPECT_EQ(r.host().players().at(3).state.time, 1.0f);
    EXPECT_EQ(r.host().late, lateBefore + 1);

    const std::string results = starting(r.hosting->lines, "round 1 results: ")[0];
    EXPECT_EQ(results.rfind("round 1 results: 1. ANN ", 0), 0u) << results;
    EXPECT_NE(results.find("; 2. BOB "), std::string::npos) << results;
    EXPECT_EQ(results.substr(results.size() - 12), "; 3. CAT DNF") << results;
    ASSERT_TRUE(r.pumpUntil([&] {
        return std::all_of(all.begin(), all.end(), [&](Joiner* j) { return !starting(j->lines, "round 1 results: ").empty(); });
    }));
    r.pumpFor(2.5);
    for (Joiner* j : all) {
        EXPECT_EQ(starting(j->lines, "round 1 results: "), std::vector<std::string>{results});
        EXPECT_EQ(starting(j->lines, "player 2 (BOB) won after "), starting(r.hosting->lines, "player 2 (BOB) won after "));
        EXPECT_EQ(count(j->lines, annWon), 1);
    }

    // CAT closes its game: said once everywhere, and a state of its in flight
    // (with its token, from its address) does not bring it back.
    const uint64_t catToken = r.host().players().at(3).token;
    cat.client.reset();
    const std::string catLeft = "player 3 (CAT) left";
    ASSERT_TRUE(r.pumpUntil([&] { return count(ann.lines, catLeft) == 1 && count(bob.lines, catLeft) == 1; }));
    sf::Packet inFlight = race::encodeState(catToken, stateAt(1, 3.1f, kStartX, 40.0f, kStartZ));
    r.hosting->link.receive(inFlight, sf::IpAddress::LocalHost, cat.port());
    r.pumpFor(2.5);
    EXPECT_EQ(r.host().players().count(3), 0u);
    EXPECT_EQ(count(r.hosting->lines, catLeft), 1);
    EXPECT_EQ(count(ann.lines, catLeft), 1);
    EXPECT_EQ(count(bob.lines, catLeft), 1);
    EXPECT_EQ(count(r.hosting->lines, "player 3 (CAT) joined"), 1);
    EXPECT_EQ(ann.client->roster(), (std::map<int, std::string>{{1, "ANN"}, {2, "BOB"}}));
}

TEST(RaceHost, EachRacerHearsOfItsSevenNearestInItsRoundOnly)
{
    Race r;
    std::vector<Joiner*> racers;
    for (int i = 0; i < 9; ++i)
        racers.push_back(&r.join("R" + std::to_string(i)));
    Joiner& idle = r.join("IDLE");  // never presses START
    for (Joiner* j : racers)
        j->client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] {
        return std::all_of(racers.begin(), racers.end(), [](Joiner* j) { return j->client->round().has_value(); });
    }));
    // In a row eastward from the start, a unit apart.
    for (size_t i = 0; i < racers.size(); ++i)
        racers[i]->client->sendState(stateAt(1, 1.0f, kStartX + static_cast<float>(i), 40.0f, kStartZ), r.now);
    Joiner& first = *racers.front();
    Joiner& last = *racers.back();
    ASSERT_TRUE(r.pumpUntil([&] {
        return first.client->others().size() == 7 && last.client->others().size() == 7 &&
               numbersOf(first.client->others()).front() == 2;
    }));
    EXPECT_EQ(numbersOf(first.client->others()), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(numbersOf(last.client->others()), (std::vector<int>{8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(first.client->others()[0].position, glm::vec3(kStartX + 1.0f, 40.0f, kStartZ));
    EXPECT_TRUE(idle.client->others().empty());
    EXPECT_LT(idle.client->othersAt, 0.0);  // not in a level: never sent any

    // One who left its level is nobody's neighbour any more.
    racers[1]->client->left(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return numbersOf(first.client->others()).front() == 3; }));
    EXPECT_EQ(numbersOf(first.client->others()), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
}

TEST(RaceHost, StatesGoOnOnlyAsAPlayerCanMove)
{
    // The host's own player goes through the rules a joiner's state does.
    Race r;
    race::Host& host = r.host();
    ASSERT_EQ(host.addLocalPlayer("HOSTY", r.now), 1);
    host.localState(stateAt(0, 1.0f, kStartX, 40.0f, kStartZ), r.now);
    EXPECT_LT(host.players().at(1).stateAt, 0.0);  // not in a level: taken as one in flight
    EXPECT_EQ(host.late, 1);
    host.localStart(r.now);
    r.step();

    struct Case {
        const char* what;
        float after;  // seconds of the host's clock since the last state taken
        PlayerState state;
        enum { Taken, Late, Dropped } outcome;
    };
    const Case cases[] = {
        {"a level's first state, at the start", 0.0f, stateAt(1, 1.0f, kStartX, 40.0f, kStartZ), Case::Taken},
        {"a walk", 0.1f, stateAt(1, 1.1f, kStartX + 0.5f, 40.0f, kStartZ), Case::Taken},
        {"the same again", 0.1f, stateAt(1, 1.1f, kStartX + 0.5f, 40.0f, kStartZ), Case::Late},
        {"an older one", 0.1f, stateAt(1, 1.05f, kStartX + 0.2f, 40.0f, kStartZ), Case::Late},
        {"a jump across the level", 0.1f, stateAt(1, 1.2f, -200.0f, 40.0f, 200.0f), Case::Dropped},
        {"time running faster than the host's", 0.1f, stateAt(1, 20.0f, kStartX + 0.5f, 40.0f, kStartZ),
         Case::Dropped},
        {"a round not begun", 0.1f, stateAt(7, 1.3f, kStartX + 0.5f, 40.0f, kStartZ), Case::Dropped},
        {"a fall, at most as fast as players fall", 0.2f, stateAt(1, 1.4f, kStartX + 0.5f, 10.0f, kStartZ),
         Case::Taken},
        {"a new level away from the start", 0.1f, stateAt(1, 0.1f, 100.0f, 40.0f, 100.0f), Case::Dropped},
        {"the level started again, at the start", 0.1f, stateAt(1, 0.1f, kStartX, 40.0f, kStartZ), Case::Taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.pumpFor(c.after);
        const long dropped = host.dropped, late = host.late;
        host.localState(c.state, r.now);
        EXPECT_EQ(host.players().at(1).stateAt == r.now, c.outcome == Case::Taken);
        EXPECT_EQ(host.late - late, c.outcome == Case::Late ? 1 : 0);
        EXPECT_EQ(host.dropped - dropped, c.outcome == Case::Dropped ? 1 : 0);
    }
}

TEST(RaceHost, TheHostsOwnPlayerRacesWithJoinersWithoutTheNetwork)
{
    Race r;
    race::Host& host = r.host();
    ASSERT_EQ(host.addLocalPlayer("HOSTY", r.now), 1);
    Joiner& ann = r.join("ANN");
    EXPECT_EQ(ann.client->number(), 2);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->roster().size() == 2; }));
    EXPECT_EQ(ann.client->roster().at(1), "HOSTY");
    EXPECT_EQ(count(ann.lines, "player 1 (HOSTY) joined"), 1);

    host.localStart(r.now);
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round().has_value(); }));
    EXPECT_EQ(numbersIn(host.roundInfo(r.now)), (std::vector<int>{1, 2}));
    host.localState(stateAt(1, 1.0f, kStartX + 3.0f, 40.0f, kStartZ), r.now);
    ann.client->sendState(stateAt(1, 1.0f, kStartX, 40.0f, kStartZ), r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->others().size() == 1; }));
    EXPECT_EQ(ann.client->others()[0].number, 1);
    EXPECT_EQ(ann.client->others()[0].position, glm::vec3(kStartX + 3.0f, 40.0f, kStartZ));
    ASSERT_EQ(host.nearest(1).size(), 1u);
    EXPECT_EQ(host.nearest(1)[0].number, 2);

    ASSERT_TRUE(r.pumpUntil([&] { return host.roundInfo(r.now).phase == race::Phase::Racing; }));
    r.pumpFor(0.5);
    host.localState(stateAt(1, 1.5f, kStartX + 3.0f, 62.0f, kStartZ), r.now);
    ASSERT_EQ(starting(r.hosting->lines, "player 1 (HOSTY) won after ").size(), 1u);
    const std::string won = starting(r.hosting->lines, "player 1 (HOSTY) won after ")[0];
    ASSERT_TRUE(r.pumpUntil([&] { return count(ann.lines, won) == 1; }));
}

TEST(RaceHost, ForgedPacketsLeaveAPlayerJoinedAndItsStatesApplied)
{
    Race r;
    Joiner& ann = r.join("ANN");
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round().has_value(); }));
    float time = 1.0f;
    ann.client->sendState(stateAt(1, time, kStartX, 40.0f, kStartZ), r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().players().at(1).stateAt >= 0.0; }));
    const uint64_t token = r.host().players().at(1).token;
    const uint64_t wrong = token ^ 0x100;
    const PlayerState far = stateAt(1, time + 0.1f, kStartX, 70.0f, kStartZ);

    sf::Packet otherVersion;
    otherVersion << sf::Uint8(race::kLeft) << sf::Uint8(9) << sf::Uint32(0) << sf::Uint32(0);
    struct Forged {
        const char* what;
        sf::Packet packet;
    };
    const std::vector<Forged> forged{
        {"LEFT with a wrong token", race::encodeLeft(wrong, 1000)},
        {"BYE with a wrong token", race::encodeBye(wrong)},
        {"STATE with a wrong token", race::encodeState(wrong, far)},
        {"START with no token", race::encodeStart(0, 1000)},
        {"a packet of protocol 9", otherVersion},
        {"HELLO with the host's own session", race::encodeHello(kHostSession, "EVE")},
        {"HELLO of another session", race::encodeHello(0xe7e, "EVE")},
        {"a host's ROSTER", race::encodeRoster(token, 1, 0, {{1, "EVE"}})},
    };
    RawPeer stranger;
    stranger.send({kPeerGreeting}, r.hosting->port());
    r.step();
    for (const Forged& f : forged) {
        for (bool spoofed : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (spoofed ? ", in ANN's name" : ", from a stranger"));
            sf::Packet packet = f.packet;
            if (spoofed)
                r.hosting->link.receive(packet, sf::IpAddress::LocalHost, ann.port());
            else
                stranger.send(packet, r.hosting->port());
            r.pumpFor(0.1);
            ASSERT_EQ(r.host().players().count(1), 1u);
            const race::HostedPlayer& p = r.host().players().at(1);
            EXPECT_EQ(p.token, token);
            EXPECT_TRUE(p.inLevel);
            EXPECT_TRUE(ann.client->joined());
            EXPECT_EQ(r.host().players().size(), 1u);
            // And ANN's next state is still taken.
            time += 0.1f;
            const PlayerState next = stateAt(1, time, kStartX, 40.0f + time, kStartZ);
            ann.client->sendState(next, r.now);
            ASSERT_TRUE(r.pumpUntil([&] { return r.host().players().at(1).state == next; }, 100));
        }
    }
    EXPECT_TRUE(starting(r.hosting->lines, "player 1 (ANN) left").empty());
    EXPECT_NE(r.out.str().find(":" + std::to_string(stranger.port()) + " speaks protocol 9, ignored\n"),
              std::string::npos);

    // A stolen token is no use from another address.
    stranger.send(race::encodeLeft(token, 1000), r.hosting->port());
    r.pumpFor(0.1);
    EXPECT_TRUE(r.host().players().at(1).inLevel);
}

TEST(RaceHost, AStrangerGetsAtMostOneAnswerPerPacketAndNeverAState)
{
    Race r;
    Joiner& ann = r.join("ANN");
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round().has_value(); }));
    ann.client->sendState(stateAt(1, 1.0f, kStartX, 40.0f, kStartZ), r.now);

    // Greets, says HELLO and is welcomed, but never echoes its token; then
    // sends everything else a stranger might.
    RawPeer stranger;
    const unsigned short host = r.hosting->port();
    sf::Packet otherVersion;
    otherVersion << sf::Uint8(3) << sf::Uint8(1);
    const std::vector<std::pair<sf::Packet, int>> sent{
        {sf::Packet() << sf::Uint8(kPeerGreeting), 1},       // a confirmation
        {race::encodeHello(0xabc, "EVE"), 1},                // WELCOME
        {race::encodeHello(0xabc, "EVE"), 1},                // WELCOME again: one each
        {race::encodeHello(kHostSession, "EVE"), 0},         // itself: nothing
        {otherVersion, 1},                                   // VERSION
        {otherVersion, 1},                                   // VERSION: one per packet
        {race::encodePing(0x1234, 1.0), 0},                  // wrong token: nothing
        {race::encodeState(0x1234, stateAt(1, 1.0f, kStartX, 40.0f, kStartZ)), 0},
        {sf::Packet() << sf::Uint8(kPeerKeepAlive), 0},
        {sf::Packet() << sf::Uint8(race::kState) << sf::Uint8(race::kVersion), 0},  // malformed
    };
    int expected = 0;
    for (const auto& [packet, answers] : sent) {
        stranger.send(packet, host);
        expected += answers;
        r.step();
    }
    r.pumpFor(3.0 * race::Host::kRosterEvery);  // ROSTERs, ROUNDs and many ticks of PLAYERS go out meanwhile
    std::vector<sf::Uint8> types;
    for (const sf::Packet& p : stranger.take())
        types.push_back(typeOf(p));
    EXPECT_EQ(types, (std::vector<sf::Uint8>{kPeerConfirmation, race::kWelcome, race::kWelcome, race::kVersionIs,
                                             race::kVersionIs}));
    EXPECT_EQ(static_cast<int>(types.size()), expected);
    EXPECT_EQ(r.host().players().size(), 1u);
}

TEST(RaceHost, TheThirtyThirdIsToldFullAndGetsTheFirstPlaceThatFrees)
{
    Race r;
    for (int i = 1; i <= race::kMaxNumber; ++i)
        ASSERT_EQ(r.join("P" + std::to_string(i)).client->number(), i);
    Joiner& late = r.add("LATE");
    late.client->join(sf::IpAddress::LocalHost, r.hosting->port(), r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return count(late.lines, "127.0.0.1:" + std::to_string(r.hosting->port()) +
                                                            " is full: waiting for a place") == 1; }));
    r.pumpFor(3.0);
    EXPECT_FALSE(late.client->joined());
    EXPECT_EQ(r.host().players().size(), static_cast<size_t>(race::kMaxNumber));

    r.joiners[6]->client.reset();  // number 7 closes its game
    ASSERT_TRUE(r.pumpUntil([&] { return late.client->joined(); }));
    EXPECT_EQ(late.client->number(), 7);
    EXPECT_EQ(r.host().players().at(7).name, "LATE");
    EXPECT_EQ(count(late.lines, "127.0.0.1:" + std::to_string(r.hosting->port()) + " is full: waiting for a place"), 1);
}

TEST(RaceHost, AJoinerGreetsAHostThatStartedAgainUntilItIsBack)
{
    Race r;
    Joiner& ann = r.join("ANN");
    ann.link.timeout = sf::milliseconds(300);  // the host's silence, noticed sooner
    const unsigned short port = r.hosting->port();
    const std::string lost = "Connection to 127.0.0.1:" + std::to_string(port) + " lost: greeting it again";

    r.hosting.reset();
    r.hosting = std::make_unique<Hosting>(kHostSession + 1, port);
    ASSERT_EQ(r.hosting->port(), port);
    // The joiner's link notices the silence on the wall clock: the pump lets
    // it pass, a millisecond a round, for a bounded count of rounds.
    const auto paced = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            r.step();
            if (done())
                return true;
            sf::sleep(sf::milliseconds(1));
        }
        return false;
    };
    ASSERT_TRUE(paced([&] { return count(ann.lines, lost) == 1; }));
    ASSERT_TRUE(paced([&] { return ann.client->joined(); }));
    EXPECT_EQ(ann.client->number(), 1);
    EXPECT_EQ(r.host().players().at(1).name, "ANN");
    EXPECT_EQ(count(r.hosting->lines, "player 1 (ANN) joined"), 1);
    EXPECT_EQ(count(ann.lines, lost), 1);
}

TEST(RaceHost, AHelloForgedInAGreetersNameDoesNotSpoilTheTokenItHolds)
{
    Race r;
    RawPeer greeter;
    const unsigned short host = r.hosting->port();
    greeter.send({kPeerGreeting}, host);
    greeter.send(race::encodeHello(0xa, "GRETA"), host);
    r.step();
    const auto welcome = greeter.takeMessages();
    ASSERT_EQ(welcome.size(), 1u);
    ASSERT_EQ(welcome[0].type, race::kWelcome);
    EXPECT_EQ(welcome[0].session, kHostSession);

    // Someone else says HELLO with the greeter's address, on another session.
    sf::Packet forged = race::encodeHello(0xb, "MALLORY");
    r.hosting->link.receive(forged, sf::IpAddress::LocalHost, greeter.port());
    r.step();
    const auto other = greeter.takeMessages();
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].token, welcome[0].token);

    // The name is in the token: a JOIN that brings another is refused.
    greeter.send(race::encodeJoin(welcome[0].token, 0xa, "MALLORY"), host);
    r.pumpFor(0.1);
    EXPECT_EQ(r.host().players().size(), 0u);
    greeter.send(race::encodeJoin(welcome[0].token, 0xa, "GRETA"), host);
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().players().count(1) == 1; }, 10));
    EXPECT_EQ(r.host().players().at(1).name, "GRETA");
    EXPECT_EQ(count(r.hosting->lines, "player 1 (GRETA) joined"), 1);
}

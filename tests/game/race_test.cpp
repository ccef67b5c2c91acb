// What peers say, as the race takes it: joining, leaving and winning; the
// states a player could not have sent; bursts and floods; one level for all.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "game/raceroster.h"
#include "net/peerlink.h"

namespace {

class RaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        link.bind(0);
        for (int i = 0; i < 9; ++i)  // connections 1 to 9, to ports no one listens on
            link.connect(sf::IpAddress::LocalHost, static_cast<unsigned short>(40000 + i))->ownedByLink = true;
        testing::internal::GetCapturedStdout();
    }

    // A state of peer `id` received and applied at local time t.
    void hear(int id, const RaceState& s, double t)
    {
        race.receive(id, encodeRaceState(s), t);
        race.update(t);
    }

    static RaceState at(const glm::vec3& p, float age, unsigned seed = 44)
    {
        RaceState s;
        s.seed = seed;
        s.age = age;
        s.position = p;
        return s;
    }

    const glm::vec3 start{20.0f, 30.0f, -30.0f};
    PeerLink link;
    RaceRoster race{link};
};

}  // namespace

TEST_F(RaceTest, PlayersJoinWinAndLeaveOnce)
{
    testing::internal::CaptureStdout();
    hear(1, at(start, 1.0f), 10.0);
    RaceState s = at(start + glm::vec3(1, 0, 0), 1.1f);
    hear(1, s, 10.1);
    s.age = 1.2f;
    s.won = true;
    s.winTime = 1.15f;
    hear(1, s, 10.2);
    s.age = 1.3f;
    hear(1, s, 10.3);  // still won: said once
    race.receive(1, encodeRaceLeft(), 10.4);
    race.update(10.4);
    race.receive(1, encodeRaceLeft(), 10.5);  // not in the race any more: nothing
    race.update(10.5);
    hear(2, at(start, 3.0f), 11.0);
    race.update(11.0 + RaceRoster::kSilence + 0.1);  // fell silent
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "player 1 joined\nplayer 1 won after 1.1 s\nplayer 1 left\nplayer 2 joined\nplayer 2 left\n");
    EXPECT_FALSE(race.peers[1].joined);
    EXPECT_EQ(race.peers[1].slot, -1);
}

TEST_F(RaceTest, AnotherProtocolIsNamedOnceAndNothingElse)
{
    sf::Packet other;
    other << static_cast<sf::Uint8>(kRaceState) << static_cast<sf::Uint8>(9);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i)
        race.receive(3, other, 1.0 + i);
    hear(3, at(start, 1.0f), 7.0);  // even a good state from it now
    race.update(8.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "player 3 speaks protocol 9, ignored\n");
    EXPECT_FALSE(race.peers[3].joined);
}

// Each state after a good one: none of them is applied, the player stays put.
TEST_F(RaceTest, StatesNoPlayerCouldSendAreDroppedNotApplied)
{
    RaceState won = at(start, 2.0f);
    won.won = true;
    won.winTime = 1.5f;
    struct Case {
        const char* name;
        RaceState good, next;
    };
    const Case cases[] = {
        {"a teleport", at(start, 2.0f), at(start + glm::vec3(100, 0, 0), 2.1f)},
        {"a teleport over a long claimed time", at(start, 2.0f), at(start + glm::vec3(100, 0, 0), 500.0f)},
        {"the same moment again", at(start, 2.0f), at(start + glm::vec3(0.1f, 0, 0), 2.0f)},
        {"an older moment", at(start, 2.0f), at(start, 1.9f)},
        {"a win taken back", won, at(start, 2.1f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerLink otherLink;
        testing::internal::CaptureStdout();
        otherLink.bind(0);
        otherLink.connect(sf::IpAddress::LocalHost, 40000)->ownedByLink = true;
        RaceRoster r(otherLink);
        r.receive(1, encodeRaceState(c.good), 5.0);
        r.update(5.0);
        r.receive(1, encodeRaceState(c.next), 5.1);
        r.update(5.1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.dropped, 1);
        EXPECT_EQ(r.peers[1].last, c.good);
    }
    // Not even decoded: NaN never reaches a player.
    RaceState bad = at(start, 3.0f);
    bad.position.x = std::numeric_limits<float>::quiet_NaN();
    testing::internal::CaptureStdout();
    hear(4, bad, 1.0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(race.peers[4].joined);
    EXPECT_NE(out.find("player 4 sent a packet that cannot be used (position outside the level)"), std::string::npos)
        << out;
}

TEST_F(RaceTest, ANewLevelStartsAtTheStartOnceTheOldOneIsQuiet)
{
    const glm::vec3 far(-100, 5, 100);
    testing::internal::CaptureStdout();
    hear(1, at(far, 40.0f), 1.0);  // a peer's first state may be anywhere
    hear(1, at(glm::vec3(100, 5, -100), 0.5f, 45), 2.0);  // another level, away from the start
    EXPECT_EQ(race.peers[1].last.position, far);
    hear(1, at(far, 41.05f), 2.05);  // the first level goes on
    hear(1, at(start, 0.5f, 45), 2.3);  // another level at its start, while the first goes on
    EXPECT_EQ(race.peers[1].last.seed, 44u);
    hear(1, at(start, 0.5f, 45), 2.7);  // the first level quiet for a while
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(race.peers[1].last.seed, 45u);
    EXPECT_EQ(race.peers[1].last.position, start);
}

// A burst shows its newest state, no sooner than states are sent; a flood
// far beyond what the link queues costs one applied state a frame.
TEST_F(RaceTest, BurstsAndFloodsApplyOneStateAtTheSendingRate)
{
    testing::internal::CaptureStdout();
    hear(1, at(start, 1.0f), 1.0);
    for (int i = 1; i <= 5; ++i)
        race.receive(1, encodeRaceState(at(start + glm::vec3(0.1f * i, 0, 0), 1.0f + 0.01f * i)), 1.01);
    race.update(1.01);  // too soon after the last: waits
    EXPECT_EQ(race.peers[1].last.age, 1.0f);
    race.update(1.05);
    EXPECT_FLOAT_EQ(race.peers[1].last.age, 1.05f);
    EXPECT_FLOAT_EQ(race.peers[1].last.position.x, start.x + 0.5f);
    // Ten thousand states in one frame, most of them hostile.
    for (int i = 0; i < 10000; ++i) {
        RaceState s = at(start + glm::vec3(i % 2 ? 200.0f : 0.5f, 0, 0), 1.06f + 0.0001f * i);
        race.receive(1, encodeRaceState(s), 1.1);
    }
    race.update(1.1);
    testing::internal::GetCapturedStdout();
    EXPECT_LE(glm::distance(race.peers[1].last.position, start), 1.0f);
    EXPECT_GT(race.dropped, 9000);
}

TEST_F(RaceTest, SevenPlayersAreShownAndFurtherOnesIgnored)
{
    testing::internal::CaptureStdout();
    for (int id = 1; id <= 9; ++id)
        hear(id, at(start, 1.0f), 1.0);
    const std::string out = testing::internal::GetCapturedStdout();
    int shown = 0;
    for (auto& [id, p] : race.peers)
        shown += p.joined ? 1 : 0;
    EXPECT_EQ(shown, RaceRoster::kMaxShown);
    EXPECT_NE(out.find("player 8 ignored: 7 players already race here"), std::string::npos) << out;
    EXPECT_TRUE(race.peers[8].ignored);
}

TEST_F(RaceTest, OneLevelForEveryone)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(race.seedToJoin(1.0));  // no one plays: START builds a level of its own
    hear(1, at(start, 3.0f, 900), 1.0);
    hear(2, at(start, 30.0f, 700), 1.0);
    EXPECT_EQ(race.seedToJoin(1.0), 700u);  // the level played longest
    // A young level gives way to one played for a while, whatever the seeds.
    EXPECT_EQ(race.seedToSwitchTo(5, 2.0f, 1.0), 700u);
    // Nor does a level played for a while give way to anything.
    EXPECT_FALSE(race.seedToSwitchTo(5, 12.0f, 1.0));
    testing::internal::GetCapturedStdout();

    // Two young levels: the lower seed wins, on both sides.
    PeerLink otherLink;
    testing::internal::CaptureStdout();
    otherLink.bind(0);
    otherLink.connect(sf::IpAddress::LocalHost, 40000)->ownedByLink = true;
    RaceRoster young(otherLink);
    young.receive(1, encodeRaceState(at(start, 2.0f, 900)), 1.0);
    young.update(1.0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(young.seedToSwitchTo(1000, 2.0f, 1.0), 900u);
    EXPECT_FALSE(young.seedToSwitchTo(800, 2.0f, 1.0));
    EXPECT_FALSE(young.seedToSwitchTo(900, 2.0f, 1.0));  // the same level
}

TEST_F(RaceTest, RemotePlayersMoveSmoothlyBetweenStates)
{
    testing::internal::CaptureStdout();
    hear(1, at(start, 1.0f), 1.0);
    hear(1, at(start + glm::vec3(2, 0, 0), 1.05f), 1.05);
    testing::internal::GetCapturedStdout();
    const RemotePlayer& p = race.peers[1];
    EXPECT_EQ(RaceRoster::shownPosition(p, 1.05), start);
    EXPECT_FLOAT_EQ(RaceRoster::shownPosition(p, 1.075).x, start.x + 1.0f);
    EXPECT_EQ(RaceRoster::shownPosition(p, 1.2), start + glm::vec3(2, 0, 0));  // no guessing beyond the last
}

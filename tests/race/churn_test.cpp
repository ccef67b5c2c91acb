// SPDX-License-Identifier: GPL-3.0-or-later
// Players come and go by the hundred, each from a port of its own, a round
// after another: some only join, some START and leave in the countdown, some
// race and say BYE, some race and fall silent until the host lets them go.
// Once they are all gone, and the lines about them old, the host keeps
// nothing of them, table by table, and holds no connection of its link.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "loopback.h"
#include "support/step_feeder.h"

using namespace racetest;

namespace {

enum class Way { JoinOnly, StartAndLeave, RaceThenBye, RaceThenSilent };

struct Churner {
    Churner(const std::string& name, uint64_t session, Way way) : joiner(name, session), way(way) {}
    Joiner joiner;
    Way way;
    StepFeeder steps;
    bool racing = false;
};

}  // namespace

TEST(RaceChurn, TwoHundredPlayersComeAndGoAndTheHostKeepsNothingOfThem)
{
    Race r;
    race::Host& host = r.host();
    host.scenery = {std::string(QUORREL_DATA_DIR) + "/pyramid.obj", std::string(QUORREL_DATA_DIR) + "/tower.obj"};
    constexpr Way kWays[] = {Way::JoinOnly, Way::StartAndLeave, Way::RaceThenBye, Way::RaceThenSilent};
    constexpr int kRounds = 13, kEach = 16;
    std::vector<std::unique_ptr<Churner>> here, silent;
    r.eachStep = [&] {
        for (auto& c : here) {
            c->joiner.client->update(r.now);
            if (c->racing)
                c->steps.feed(*c->joiner.client, r.now);
        }
    };
    const auto all = [&](const std::function<bool(Churner&)>& what) {
        return std::all_of(here.begin(), here.end(), [&](const auto& c) { return what(*c); });
    };
    uint64_t session = 0x40000;
    size_t mostConnections = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < kEach; ++k) {
            here.push_back(std::make_unique<Churner>("C" + std::to_string(session & 0xfff), session, kWays[k % 4]));
            ++session;
            here.back()->steps.step.keys = static_cast<uint8_t>(1 << (k / 4));  // W, A, S or D
            here.back()->joiner.client->join(sf::IpAddress::LocalHost, r.hosting->port(), r.now);
        }
        // The links' own timers run on the real clock, which this one runs
        // far ahead of: a greeting a link lost (its place in the host's link
        // taken by one of the many before) is sent again on the real clock's
        // schedule, so the joining is given many of this clock's seconds.
        ASSERT_TRUE(r.pumpUntil([&] { return all([](Churner& c) { return c.joiner.client->joined(); }); }, 60000));
        for (auto& c : here)
            if (c->way != Way::JoinOnly)
                c->joiner.client->start(r.now);
        ASSERT_TRUE(r.pumpUntil([&] {
            return all([&](Churner& c) { return c.way == Way::JoinOnly || host.rounds.inRound(c.joiner.client->number()); });
        }));
        for (auto& c : here) {
            if (c->way == Way::StartAndLeave)
                c->joiner.client->left(r.now);
            c->racing = c->way == Way::RaceThenBye || c->way == Way::RaceThenSilent;
        }
        ASSERT_TRUE(r.pumpUntil([&] { return host.roundInfo(r.now).phase == race::Phase::Racing; }));
        r.pumpFor(1.0);
        for (auto& c : here) {
            if (!c->racing)
                continue;
            const auto& run = host.players().at(c->joiner.client->number()).run;
            ASSERT_NE(run, nullptr);
            EXPECT_GT(glm::distance(glm::vec2(run->level.eye.x, run->level.eye.z), glm::vec2(kStartX, kStartZ)), 1.0f)
                << "it raced";
        }
        mostConnections = std::max(mostConnections, r.hosting->link.connections.size());
        // BYE from all but the silent, whom the host lets go after its silence.
        for (auto& c : here)
            if (c->way == Way::RaceThenSilent)
                silent.push_back(std::move(c));
        here.clear();
        r.pumpFor(race::Host::kSilence + 1.0);
        EXPECT_TRUE(host.players().empty());
        silent.clear();  // their BYEs come to a host that has forgotten them
    }
    EXPECT_EQ(host.rounds.newest(), static_cast<uint32_t>(kRounds));
    r.pumpFor(6.0);  // past the 5 s a line about a player or an address is remembered
    host.levels.settle();
    const race::Host::Held held = host.held();
    const std::pair<const char*, size_t> tables[] = {
        {"players", held.players},         {"runs", held.runs},
        {"steps waiting", held.waiting},   {"lines said per player", held.saidAbout},
        {"lines per address", held.toldOf}, {"version lines", held.versionSaid},
        {"former names", held.formerNames}, {"levels built", held.levels},
        {"round entries", held.roundEntries},
    };
    for (const auto& [table, size] : tables)
        EXPECT_EQ(size, 0u) << table;
    EXPECT_TRUE(std::none_of(r.hosting->link.connections.begin(), r.hosting->link.connections.end(),
                             [](const PeerConnection* c) { return c->held; }))
        << "no connection held for a player gone";
    EXPECT_LE(mostConnections, r.hosting->link.maxConnections);
}

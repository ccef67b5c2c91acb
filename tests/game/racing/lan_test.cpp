// SPDX-License-Identifier: GPL-3.0-or-later
// Races found on the local network, over the loopback: a hosting game (the
// player's name, its players, its round) and a dedicated server answer a
// game's FINDs on their race ports, and are found where they are joined; a
// hosting game does not find itself. The FINDs are aimed at 127.0.0.1, as a
// broadcast may not reach the loopback (the game's own go to the broadcast
// address and to this machine, on every race port).
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/racing/racesession.h"
#include "race/finding/scanner.h"
#include "race/finding_fixture.h"
#include "support/capture_out.h"

using namespace race::finding;

TEST(LanFinding, AHostingGameAndAServerAreFoundOnTheirRacePorts)
{
    CaptureOut quiet;  // the links' own lines
    PeerLink gameLink;
    gameLink.bind(0);
    double now = 10.0;
    auto game = std::make_unique<HostSession>(gameLink, 0x1111, "ANN", [](const std::string&) {}, now);
    const SceneryFiles models{std::string(QUORREL_DATA_DIR) + "/pyramid.obj",
                              std::string(QUORREL_DATA_DIR) + "/tower.obj"};
    game->host.scenery = models;  // its round's levels
    findingtest::Server server("BOX OF BOTS", 0x2222);
    server.hosting.host.addBots(3, now);

    const auto portOf = [](const PeerLink& l) { return l.socket->getLocalPort(); };
    Scanner finder({{sf::IpAddress::LocalHost, portOf(gameLink)}, {sf::IpAddress::LocalHost, server.port()}});
    Scanner itself({{sf::IpAddress::LocalHost, portOf(gameLink)}});
    itself.ownInstance = 0x1111;
    const auto run = [&](int times) {
        for (int i = 0; i < times; ++i) {
            now += 0.01;
            finder.update(now);
            itself.update(now);
            if (game)
                game->update(now);
            server.update(now);
        }
    };
    run(3);
    std::vector<Scanner::Host> hosts = finder.hosts();
    ASSERT_EQ(hosts.size(), 2u);
    const auto named = [&](const std::string& name) {
        const auto it =
            std::find_if(hosts.begin(), hosts.end(), [&](const Scanner::Host& h) { return h.listing.name == name; });
        EXPECT_NE(it, hosts.end()) << name;
        return it != hosts.end() ? *it : Scanner::Host();
    };
    const Scanner::Host ann = named("ANN"), box = named("BOX OF BOTS");
    EXPECT_EQ(ann.port, portOf(gameLink));
    EXPECT_EQ(ann.listing.players, 1);
    EXPECT_EQ(box.port, server.port());
    EXPECT_EQ(box.listing.players, 3);
    for (const Scanner::Host& h : {ann, box}) {
        EXPECT_TRUE(h.onNetwork);
        EXPECT_EQ(h.address, sf::IpAddress::LocalHost);
        EXPECT_EQ(h.listing.most, race::kMaxNumber);
        EXPECT_EQ(h.listing.phase, RoundPhase::Waiting);
        EXPECT_GE(h.ping, 0.0);
    }
    EXPECT_TRUE(itself.hosts().empty());

    // ANN presses START: at the next FIND its round is counting down.
    game->start(now);
    run(static_cast<int>(Scanner::kFindEvery / 0.01) + 3);
    hosts = finder.hosts();
    EXPECT_EQ(named("ANN").listing.phase, RoundPhase::Countdown);
    EXPECT_EQ(named("BOX OF BOTS").listing.phase, RoundPhase::Waiting);

    // A game that stops hosting stops answering, and is gone after a while.
    game.reset();
    run(static_cast<int>((Scanner::kGoneAfter + Scanner::kFindEvery) / 0.01) + 3);
    hosts = finder.hosts();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].listing.name, "BOX OF BOTS");
}

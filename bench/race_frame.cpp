// SPDX-License-Identifier: GPL-3.0-or-later
// A play frame of a player among 31 (30 others and a host of their own)
// against the same frame alone, taken in turns at the spawn of seed 21 with
// the others walking in view: the race's work (the link, the joiner, the
// capsules of the 7 nearest the host relays) and the capsules' drawing. The
// host and the 30 are race peers of their own over the loopback, as a
// server and other machines would be; their work is not counted. Then the
// race's own work a frame under a flood: 64 packets queued on the link to
// the host every frame, half of them lies and half of them in no one's name.
// Needs a display (xvfb-run works).
//   bench/race_frame [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <unistd.h>

#include "bench/gamewindow.h"
#include "bench/timing.h"
#include "core/buildid.h"
#include "core/game.h"
#include "game/play/game.h"
#include "game/racing/race.h"
#include "game/racing/racesession.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "net/peerlink.h"
#include "race/client.h"
#include "race/host.h"

namespace {

using Clock = BenchClock;
constexpr int kWalkers = 30;

// Walker k's place at time t, in front of the start and within its reach (a
// level's first place must be near it).
glm::vec3 walker(int k, double t, float y)
{
    // Rows 3, 5.5 and 8 units out across 120 degrees of the view, each
    // walker on a small circle of its own.
    const float r = 3.0f + 2.5f * static_cast<float>(k % 3);
    const float across = glm::radians(-60.0f + 120.0f / 9.0f * static_cast<float>(k / 3));
    const float a = static_cast<float>(t * 0.5 + k);
    return glm::vec3(kStartX + r * std::sin(across) + 0.5f * std::cos(a), y,
                     kStartZ - r * std::cos(across) + 0.5f * std::sin(a));
}

struct Walker {
    explicit Walker(int k) : k(k)
    {
        link.bind(0);
        client = std::make_unique<race::Client>(link, 0x5000u + static_cast<uint64_t>(k), "WALKER");
        client->build = buildId();  // the game's, as the host's
    }
    int k;
    PeerLink link;
    std::unique_ptr<race::Client> client;
    double began = -1.0;  // the host's clock when its level began
    int32_t goStep = 0;
    uint32_t next = 0;    // its next step's number
};

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (chdir(QUORREL_DATA_DIR) != 0)
        return 1;
    std::streambuf* out = std::cout.rdbuf(nullptr);
    GameWindow gameWindow;
    gHandler.windowHasFocus = true;
    setenv("QUORREL_SEED", "21", 1);

    PeerLink hostLink;
    hostLink.bind(0);
    race::Host host(hostLink, 0x5eed5eedu);
    host.rounds.nextSeed = [] { return 21u; };
    host.build = buildId();  // the game joining it is of this build
    const unsigned short hostPort = hostLink.socket->getLocalPort();

    PeerLink link;
    Race race(link);
    gRace = &race;
    if (!race.start(RaceSetup{true, 0, "127.0.0.1:" + std::to_string(hostPort)}))
        return 1;
    std::vector<std::unique_ptr<Walker>> walkers;
    for (int k = 0; k < kWalkers; ++k) {
        walkers.push_back(std::make_unique<Walker>(k));
        walkers.back()->client->join(sf::IpAddress::LocalHost, hostPort, race.now());
        walkers.back()->client->start(race.now());
    }
    float walkY = 40.0f;
    auto walk = [&] {
        const double t = race.now();
        host.update(t);
        for (auto& w : walkers) {
            w->client->update(t);
            const auto& round = w->client->round();
            if (!round)
                continue;
            // Its steps at the round's pace: W held and a turn of its own, a
            // circle the host's run of it walks (nothing else moves it).
            if (w->began < 0.0) {
                w->began = w->client->hostTime(t);
                w->goStep = static_cast<int32_t>(std::lround((round->go - w->began) * 60.0));
            }
            const auto due = static_cast<uint32_t>(std::floor((w->client->hostTime(t) - w->began) * 60.0)) + 1;
            for (; w->next < due; ++w->next)
                w->client->sendStep(round->round, w->goStep, w->next,
                                    race::WireStep{1, 0, glm::vec2(2.0f + 0.1f * static_cast<float>(w->k), 0.0f), {}},
                                    glm::vec3(0.0f));
        }
    };

    Game game;
    game.setState(new GameTitle());
    game.update();
    for (int i = 0; i < 100000 && race.session->number() == 0; ++i) {  // joined before START
        walk();
        race.frame();
        sf::sleep(sf::milliseconds(1));
    }
    dynamic_cast<GameTitle*>(game.currentState())->buttonPressed(GameTitle::kStartId, nullptr);
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        gHandler.drawFrame();
        gameWindow.window.display();
    };
    GamePlaying* level = nullptr;
    for (int i = 0; i < 100000 && !level; ++i) {
        walk();
        sf::sleep(sf::milliseconds(1));
        race.frame();
        game.update();
        level = dynamic_cast<GamePlaying*>(game.currentState());
    }
    if (!level)
        return 1;
    level->keyHeld = [](int) { return false; };
    frame();
    walkY = level->eye.y - 0.5f;

    std::vector<double> alone, racing, raceWork;
    for (int r = 0; r < rounds; ++r) {
        {  // alone: no race work, no capsules (the others kept aside for the next frame)
            walk();
            auto kept = std::move(race.others.tracks);
            race.others.tracks.clear();
            race.others.show(*level, race.now());
            const auto start = Clock::now();
            game.update();
            frame();
            alone.push_back(msSince(start));
            race.others.tracks = std::move(kept);
        }
        {
            walk();
            const auto start = Clock::now();
            race.frame();
            raceWork.push_back(msSince(start));
            game.update();
            frame();
            racing.push_back(msSince(start));
        }
    }

    const size_t shown = race.others.tracks.size();

    // A flood: 64 packets for each walker's connection every frame, half of
    // them lies in its name and half in no one's.
    std::vector<double> flood;
    for (int r = 0; r < rounds; ++r) {
        walk();
        const double t = race.now();
        for (PeerConnection* c : link.connections)
            for (int i = 0; i < 64; ++i) {
                race::PlayerState s;
                s.round = 1;
                s.time = static_cast<float>(t);
                s.position = walker(i % kWalkers, t, walkY) + glm::vec3(100.0f, 0.0f, 0.0f);
                c->inbound.push(race::encodeState(i % 2 ? 0x1badu : static_cast<uint64_t>(i), s));
            }
        const auto start = Clock::now();
        race.frame();
        flood.push_back(msSince(start));
    }
    std::cout.rdbuf(out);
    std::printf("%-22s %9s %9s\n", "frame", "median", "p99");
    std::printf("%-22s %6.2f ms %6.2f ms\n", "alone", percentile(alone, 0.5), percentile(alone, 0.99));
    std::printf("%-22s %6.2f ms %6.2f ms  (%zu others shown)\n", "among 31 players", percentile(racing, 0.5),
                percentile(racing, 0.99), shown);
    std::printf("%-22s %6.3f ms %6.3f ms\n", "race work a frame", percentile(raceWork, 0.5),
                percentile(raceWork, 0.99));
    std::printf("%-22s %6.3f ms %6.3f ms\n", "race work, flooded", percentile(flood, 0.5), percentile(flood, 0.99));
    std::printf("among 31 / alone: %.3f\n", percentile(racing, 0.5) / percentile(alone, 0.5));
    std::cout.rdbuf(nullptr);
    walkers.clear();
    game.setState(nullptr);
    game.update();
    delete level;
    gRace = nullptr;
    std::cout.rdbuf(out);
    return 0;
}

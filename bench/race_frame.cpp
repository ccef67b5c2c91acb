// A play frame racing seven other players against the same frame alone,
// taken in turns at the spawn of seed 21 with the seven walking in view: the
// race's work (the link, the states, the capsules) and the capsules' drawing.
// Then the race's own work a frame under a flood: 64 packets queued for each
// of seven peers every frame. Needs a display (xvfb-run works).
//   bench/race_frame [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <GL/glew.h>
#include <unistd.h>

#include "bench/gamewindow.h"
#include "bench/timing.h"
#include "core/game.h"
#include "game/game.h"
#include "game/race.h"
#include "gui/handler.h"
#include "net/peerlink.h"

namespace {

using Clock = BenchClock;

// Player k's state at time t: walking a circle in front of the spawn.
RaceState walker(int k, double t, unsigned seed, const glm::vec3& spawn)
{
    const float a = static_cast<float>(t * 0.5 + k);
    RaceState s;
    s.seed = seed;
    s.age = static_cast<float>(1.0 + t);
    s.position = spawn + glm::vec3(-9.0f + 3.0f * static_cast<float>(k) + std::cos(a), -0.5f, -14.0f + std::sin(a));
    return s;
}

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

    // Seven peers on dead ports, never timed out: their states are fed straight in.
    PeerLink link;
    link.bind(0);
    link.timeout = sf::seconds(1.0e6f);
    for (int k = 0; k < Race::kMaxShown; ++k)
        link.connect(sf::IpAddress::LocalHost, static_cast<unsigned short>(41000 + k))->ownedByLink = true;
    Race race(link);

    Game game;
    auto* level = new GamePlaying();
    level->keyHeld = [](int) { return false; };
    game.setState(level);
    game.update();
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        gHandler.drawFrame();
        gameWindow.window.display();
    };
    frame();
    const glm::vec3 spawn = level->eye;
    double lastFed = -1.0;
    auto feed = [&] {
        const double t = race.now();
        if (lastFed >= 0.0 && t - lastFed < 0.05)
            return;
        lastFed = t;
        for (PeerConnection* c : link.connections)
            race.roster.receive(c->id, encodeRaceState(walker(c->id, t, level->seed, spawn)), t);
    };

    std::vector<double> alone, racing, raceWork;
    for (int r = 0; r < rounds; ++r) {
        {  // alone: no race, the capsules hidden
            auto peers = std::move(race.roster.peers);
            race.roster.peers.clear();
            race.showPlayers(*level, race.now());
            const auto start = Clock::now();
            game.update();
            frame();
            alone.push_back(msSince(start));
            race.roster.peers = std::move(peers);
        }
        {
            feed();
            const auto start = Clock::now();
            race.frame();
            raceWork.push_back(msSince(start));
            game.update();
            frame();
            racing.push_back(msSince(start));
        }
    }
    int shown = 0;
    for (const auto& [id, p] : race.roster.peers)
        shown += p.joined ? 1 : 0;

    // A flood: 64 packets for each peer every frame, half of them lies.
    std::vector<double> flood;
    for (int r = 0; r < rounds; ++r) {
        const double t = race.now();
        for (PeerConnection* c : link.connections)
            for (int i = 0; i < Race::kMaxPacketsPerFrame; ++i) {
                RaceState s = walker(c->id, t, level->seed, spawn);
                if (i % 2)
                    s.position.x += 100.0f;
                c->inbound.push(encodeRaceState(s));
            }
        const auto start = Clock::now();
        race.frame();
        flood.push_back(msSince(start));
    }
    std::cout.rdbuf(out);
    std::printf("%-22s %9s %9s\n", "frame", "median", "p99");
    std::printf("%-22s %6.2f ms %6.2f ms\n", "alone", percentile(alone, 0.5), percentile(alone, 0.99));
    std::printf("%-22s %6.2f ms %6.2f ms  (%d players shown)\n", "with 7 players", percentile(racing, 0.5),
                percentile(racing, 0.99), shown);
    std::printf("%-22s %6.3f ms %6.3f ms\n", "race work a frame", percentile(raceWork, 0.5),
                percentile(raceWork, 0.99));
    std::printf("%-22s %6.3f ms %6.3f ms\n", "race work, flooded", percentile(flood, 0.5), percentile(flood, 0.99));
    std::printf("with 7 players / alone: %.3f\n", percentile(racing, 0.5) / percentile(alone, 0.5));
    std::cout.rdbuf(nullptr);
    game.setState(nullptr);
    game.update();
    delete level;
    std::cout.rdbuf(out);
    return 0;
}

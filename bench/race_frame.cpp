// A play frame hosting a race of seven other players against the same frame
// alone, taken in turns at the spawn of seed 21 with the seven walking in
// view: the race's work (the link, the host, the capsules) and the capsules'
// drawing. The seven are race clients of their own over the loopback; their
// work is not counted. Then the race's own work a frame under a flood: 64
// packets queued for each of the seven every frame, half of them lies and
// half of them in no one's name. Needs a display (xvfb-run works).
//   bench/race_frame [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <GL/glew.h>
#include <unistd.h>

#include "bench/gamewindow.h"
#include "bench/timing.h"
#include "core/game.h"
#include "game/game.h"
#include "game/race.h"
#include "game/title.h"
#include "gui/handler.h"
#include "net/peerlink.h"
#include "race/client.h"

namespace {

using Clock = BenchClock;
constexpr int kWalkers = race::kMaxRelayed;

// Walker k's place at time t: a small circle in front of the start, inside
// the start's reach (a level's first place must be near it).
glm::vec3 walker(int k, double t, float y)
{
    const float a = static_cast<float>(t * 0.5 + k);
    return glm::vec3(kStartX - 6.0f + 2.0f * static_cast<float>(k) + std::cos(a), y, kStartZ - 5.0f + std::sin(a));
}

struct Walker {
    explicit Walker(int k) : k(k)
    {
        link.bind(0);
        client = std::make_unique<race::Client>(link, 0x5000u + static_cast<uint64_t>(k), "WALKER");
    }
    int k;
    PeerLink link;
    std::unique_ptr<race::Client> client;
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

    PeerLink link;
    Race race(link);
    gRace = &race;
    if (!race.start(RaceSetup{true, 0, ""}))
        return 1;
    std::vector<std::unique_ptr<Walker>> walkers;
    for (int k = 0; k < kWalkers; ++k) {
        walkers.push_back(std::make_unique<Walker>(k));
        walkers.back()->client->join(sf::IpAddress::LocalHost, link.socket->getLocalPort(), race.now());
        walkers.back()->client->start(race.now());
    }
    const double walkersStart = race.now();
    float walkY = 40.0f;
    auto walk = [&] {
        const double t = race.now();
        for (auto& w : walkers) {
            w->client->update(t);
            if (!w->client->round())
                continue;
            race::PlayerState s;
            s.round = w->client->round()->round;
            s.time = static_cast<float>(t - walkersStart);
            s.position = walker(w->k, t, walkY);
            w->client->sendState(s, t);
        }
    };

    Game game;
    game.setState(new GameTitle());
    game.update();
    dynamic_cast<GameTitle*>(game.currentState())->buttonPressed(GameTitle::kStartId, nullptr);
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        gHandler.drawFrame();
        gameWindow.window.display();
    };
    GamePlaying* level = nullptr;
    for (int i = 0; i < 1000 && !level; ++i) {
        walk();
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
        {  // alone: no race, the capsules hidden
            race.others.clear();
            race.others.show(*level, race.now());
            const auto start = Clock::now();
            game.update();
            frame();
            alone.push_back(msSince(start));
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
                s.time = static_cast<float>(t - walkersStart);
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
    std::printf("%-22s %6.2f ms %6.2f ms  (%zu players shown)\n", "with 7 players", percentile(racing, 0.5),
                percentile(racing, 0.99), shown);
    std::printf("%-22s %6.3f ms %6.3f ms\n", "race work a frame", percentile(raceWork, 0.5),
                percentile(raceWork, 0.99));
    std::printf("%-22s %6.3f ms %6.3f ms\n", "race work, flooded", percentile(flood, 0.5), percentile(flood, 0.99));
    std::printf("with 7 players / alone: %.3f\n", percentile(racing, 0.5) / percentile(alone, 0.5));
    std::cout.rdbuf(nullptr);
    walkers.clear();
    game.setState(nullptr);
    game.update();
    delete level;
    gRace = nullptr;
    std::cout.rdbuf(out);
    return 0;
}

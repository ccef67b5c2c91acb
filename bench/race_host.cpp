// SPDX-License-Identifier: GPL-3.0-or-later
// The race host in this process, with its joiners on the loopback:
// - late joiners: 15 players race on the real clock (the server's pace, an
//   update every 10 ms) and 4 more press START during the race, a second
//   apart, then (on a fresh host) all at once; it prints the longest update
//   of the countdown, of the race before them, and from the first late START
//   to the last late run, and the longest from a late START to its run;
// - churn (first): CYCLES players (200 by default) join, race a little and
//   leave, 8 at a time, half saying BYE and half falling silent, on a
//   simulated clock; it prints the process's resident memory
//   (/proc/self/statm) after the first 8 and after them all, and what the
//   host's tables still hold.
//   bench/race_host [CYCLES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SFML/Network.hpp>
#include <unistd.h>

#include "net/peerlink.h"
#include "race/client.h"
#include "race/host.h"
#include "support/step_feeder.h"

namespace {

using Clock = std::chrono::steady_clock;

SceneryFiles shippedModels()
{
    return {std::string(QUORREL_DATA_DIR) + "/pyramid.obj", std::string(QUORREL_DATA_DIR) + "/tower.obj"};
}

struct Joiner {
    Joiner(const std::string& name, uint64_t session)
    {
        link.bind(0);
        client = std::make_unique<race::Client>(link, session, name);
        client->say = [](const std::string&) {};
    }
    PeerLink link;  // before the client, which says BYE on it at its end
    std::unique_ptr<race::Client> client;
    racetest::StepFeeder steps;
};

struct Hosted {
    Hosted()
    {
        link.bind(0);
        host = std::make_unique<race::Host>(link, 0x5e551011u);
        host->say = [](const std::string&) {};
        host->scenery = shippedModels();
        host->rounds.nextSeed = [] { return 13u; };
    }
    unsigned short port() const { return link.socket->getLocalPort(); }
    PeerLink link;
    std::unique_ptr<race::Host> host;
};

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Longest {
    double ms = 0.0;
    void add(double d) { ms = std::max(ms, d); }
};

void lateJoiners(double apart, const char* how)
{
    Hosted hosted;
    race::Host& host = *hosted.host;
    std::vector<std::unique_ptr<Joiner>> joiners;
    for (int k = 0; k < 19; ++k) {
        joiners.push_back(std::make_unique<Joiner>("P" + std::to_string(k), 0x10000u + static_cast<uint64_t>(k)));
        joiners.back()->client->join(sf::IpAddress::LocalHost, hosted.port(), 0.0);
    }
    const auto start = Clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    Longest countdown, racing, late;
    double go = -1.0, lateFrom = -1.0, lateUntil = -1.0;
    std::vector<double> startedAt(4, -1.0), runAt(4, -1.0);
    for (;;) {
        const double now = seconds();
        for (size_t k = 0; k < joiners.size(); ++k) {
            Joiner& j = *joiners[k];
            j.client->update(now);
            const bool isLate = k >= 15;
            if (!isLate && j.client->joined() && !j.client->round())
                j.client->start(now);
            if (isLate && go >= 0.0 && startedAt[k - 15] < 0.0 && now >= go + 2.0 + apart * static_cast<double>(k - 15)) {
                startedAt[k - 15] = now;
                j.client->start(now);
                if (lateFrom < 0.0)
                    lateFrom = now;
            }
            if (!isLate || startedAt[k - 15] >= 0.0)
                j.steps.feed(*j.client, now);
        }
        const auto before = Clock::now();
        host.update(now);
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        const race::RoundInfo info = host.roundInfo(now);
        if (go < 0.0 && info.round != 0)
            go = info.go;
        for (int l = 0; l < 4; ++l) {
            const int number = joiners[15 + static_cast<size_t>(l)]->client->number();
            const auto p = host.players().find(number);
            if (runAt[static_cast<size_t>(l)] < 0.0 && p != host.players().end() && p->second.run)
                runAt[static_cast<size_t>(l)] = now;
        }
        if (go >= 0.0 && now < go)
            countdown.add(took);
        else if (go >= 0.0 && lateFrom < 0.0 && now > go + 0.5)
            racing.add(took);
        else if (lateFrom >= 0.0)
            late.add(took);
        if (lateUntil < 0.0 && std::all_of(runAt.begin(), runAt.end(), [](double t) { return t >= 0.0; }))
            lateUntil = now;
        if ((lateUntil >= 0.0 && now > lateUntil + 0.5) || now > 30.0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    double waited = 0.0;
    for (int l = 0; l < 4; ++l)
        waited = std::max(waited, runAt[static_cast<size_t>(l)] - startedAt[static_cast<size_t>(l)]);
    std::printf("15 racing, 4 late joiners %s: longest update %.1f ms in the countdown, %.1f ms racing, "
                "%.1f ms with the late joiners; a late START to its run at most %.0f ms\n",
                how, countdown.ms, racing.ms, late.ms, 1000.0 * waited);
    std::fflush(stdout);
}

// One group of joiners: joined, raced a little, gone. `now` moves on.
void churnGroup(Hosted& hosted, int first, int count, double& now)
{
    race::Host& host = *hosted.host;
    std::vector<std::unique_ptr<Joiner>> joiners;
    for (int k = 0; k < count; ++k) {
        joiners.push_back(
            std::make_unique<Joiner>("C" + std::to_string(first + k), 0x20000u + static_cast<uint64_t>(first + k)));
        joiners.back()->client->join(sf::IpAddress::LocalHost, hosted.port(), now);
    }
    const auto step = [&](bool silentHalf) {
        for (size_t k = 0; k < joiners.size(); ++k) {
            if (silentHalf && k % 2 == 1)
                continue;
            Joiner& j = *joiners[k];
            j.client->update(now);
            if (j.client->joined() && !j.client->round())
                j.client->start(now);
            j.steps.feed(*j.client, now);
        }
        host.update(now);
        now += 0.01;
    };
    const double until = now + 5.0;  // joined, the countdown and a second or two of racing
    while (now < until)
        step(false);
    // Half say BYE; the others fall silent until the host lets them go.
    for (size_t k = 0; k < joiners.size(); k += 2)
        joiners[k].reset();
    const double silent = now + race::Host::kSilence + 1.0;
    while (now < silent) {
        host.update(now);
        now += 0.05;
    }
    joiners.clear();  // their BYEs come after the host has forgotten them
}

void churn(int cycles)
{
    Hosted hosted;
    double now = 0.0;
    churnGroup(hosted, 0, 8, now);
    const double before = residentMegabytes();
    for (int first = 8; first < cycles; first += 8)
        churnGroup(hosted, first, std::min(8, cycles - first), now);
    for (const double until = now + 6.0; now < until; now += 0.05)
        hosted.host->update(now);  // past the 5 s the host remembers a line about a player for
    const double after = residentMegabytes();
    hosted.host->levels.settle();
    const race::Host::Held held = hosted.host->held();
    const size_t entries = held.players + held.runs + held.waiting + held.saidAbout + held.toldOf + held.versionSaid +
                           held.formerNames + held.levels + held.roundEntries;
    std::printf("churn: %d players joined, raced and left, 8 at a time: resident %.1f MB after the first 8, "
                "%.1f MB after them all (%+.1f MB); the host holds %zu entries in its tables\n",
                cycles, before, after, after - before, entries);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const int cycles = argc > 1 ? std::max(16, std::atoi(argv[1])) : 200;
    std::cout.setstate(std::ios::badbit);  // the links' lines: the figures go to standard output by printf
    churn(cycles);  // first, in a process that has built nothing yet
    lateJoiners(1.0, "a second apart");
    lateJoiners(0.0, "together");
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The records server's figures (docs/benchmarks.md):
// - submissions verified a second of one core: the autopilot's runs of seeds
//   13, 17 and 44, signed, checked as the server checks a submission (parsed,
//   the build and the signature checked, replayed with the core) on this
//   thread's processor time: the replay's speed as the server sees it;
// - the same through a whole server of one worker over the loopback, each
//   kept in its SQLite file (synced at its commit) before it is answered;
// - board queries a second: one store connection asking a seed's board
//   (10,000 runs in all, 1,000 on that seed) and a player's row, one after
//   another (PostgreSQL's own processor time is its server's, not counted);
//   then a server of four workers over the loopback, 8 clients with 8
//   questions out each, every answer signed: answers a second and the
//   server's processor time (the process's less the clients' threads').
// SQLite always; PostgreSQL too with --postgres CONNINFO (bench/records.sh
// starts one). Usage: records_server [--postgres CONNINFO] [SECONDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/buildid.h"
#include "game/files/ghostrecorder.h"
#include "net/ghostsignature.h"
#include "net/keyfiles.h"
#include "race/records/recordsclient.h"
#include "race/records/recordsservice.h"
#include "race/records/runcheck.h"
#include "sim/autopilot.h"
#include "sim/level.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts only the calling thread's processor time, so sleeping, waiting and other threads' work
// add nothing. A difference means something only when both readings are taken on the same thread.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sums the processor time of every thread in the process. With a service running here, that takes
// in its workers and the client threads alike, so it can grow faster than the wall clock.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall time on the steady clock, which a change of the system's time cannot bend.
double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same number gives the same key on each call, so a player's rows and later questions agree
// without a table of keys. The low byte fills the seed and the high byte replaces its last place:
// 1000 is 0x3e8, giving 31 bytes of 0xe8 and then 0x03. Numbers 65536 apart would share a key.
net::Identity keyOf(int who)
{
    std::array<uint8_t, 32> seed{};
    seed.fill(static_cast<uint8_t>(who));
    seed[31] = static_cast<uint8_t>(who >> 8);
    return net::Identity::fromSeed(seed);
}

// The autopilot's win after `idle` still steps, signed by `who`'s key.
std::string signedRun(unsigned seed, long idle, int who)
{
    std::optional<Ghost> ghost = autopilotsGhost(seed, idle);
    if (!ghost)
        return "";
    ghost->player = "P" + std::to_string(who);
    // Signed after the name is set and before the text is written, so the text carries the
    // finished ghost. A change to the ghost after this line would leave the signature behind it.
    signGhost(*ghost, keyOf(who));
    return ghostText(*ghost);
}

std::string hexKey(int who)
{
    const net::PublicKey key = keyOf(who).publicKey();
    return net::toHex(key.data(), key.size());
}

// Takes the median of ten checks for each seed and adds the three medians up. Medians of 10, 20
// and 30 ms would give 3 / 0.06 = 50 submissions a second.
void checkSpeed()
{
    double run = 0.0, cpu = 0.0;
    int checked = 0;
    for (const unsigned seed : {13u, 17u, 44u}) {
        const std::string text = signedRun(seed, 0, 1);
        std::vector<double> times;
        long steps = 0;
        for (int round = 0; round < 10; ++round) {
            std::string why;
            const double t0 = threadSeconds();
            const auto checkedRun = records::checkSubmission(text, buildId(), why);
            times.push_back(threadSeconds() - t0);
            // A refused run may have cost less than a full replay, so it ends the benchmark rather
            // than enter the figures.
            if (!checkedRun) {
                std::cerr << "records_server: seed " << seed << " is not verified: " << why << std::endl;
                std::exit(1);
            }
            steps = checkedRun->winStep;
        }
        std::sort(times.begin(), times.end());
        // Of ten sorted times this is index 5, the upper of the two in the middle.
        const double median = times[times.size() / 2];
        // 60 steps make a second: a win at step 3600 is a run of 60 s.
        run += steps / 60.0;
        cpu += median;
        ++checked;
        std::printf("  seed %u: a run of %.1f s checked in %.1f ms of one core (%.0fx real time)\n", seed,
                    steps / 60.0, median * 1e3, steps / 60.0 / median);
    }
    std::printf("submissions checked: %.1f a second of one core; %.0f s of run a second (%.0fx real time)\n",
                checked / cpu, run / cpu, run / cpu);
}

void submitSpeed(const records::StorePlace& place, const std::string& what)
{
    // 24 players, each a run of its own.
    std::vector<std::string> runs;
    // Each run waits 6 steps (0.1 s) longer than the one before, up to 138 steps (2.3 s) for the
    // last, and has a key of its own from 100 to 123. No two submissions are alike.
    for (int i = 0; i < 24; ++i)
        runs.push_back(signedRun(13, 6L * i, 100 + i));
    const net::Identity host = net::Identity::generate();
    records::Limits limits;
    limits.workers = 1;
    limits.replaysPerAddress = 8;
    records::RecordsService service(host, place, buildId(), nullptr, limits);
    std::string why;
    if (!service.start(0, why, true)) {
        std::cerr << "records_server: " << why << std::endl;
        std::exit(1);
    }
    const std::string known = (std::filesystem::temp_directory_path() / ("quorrel-bench-known-" + std::to_string(getpid()))).string();
    KnownHosts hosts(known);
    std::vector<std::unique_ptr<RecordsClient>> clients;
    for (int c = 0; c < 4; ++c)
        clients.push_back(std::make_unique<RecordsClient>("127.0.0.1:" + std::to_string(service.port()), hosts,
                                                          std::nullopt));
    const auto start = Clock::now();
    // Dealt out in turn, six runs to each of the four clients, all handed over before the first
    // poll.
    for (size_t i = 0; i < runs.size(); ++i)
        clients[i % clients.size()]->submit(runs[i]);
    size_t answered = 0, kept = 0;
    // Any answer counts as answered, so a refusal does not hold the loop up; only Submitted counts
    // as kept, and the rate is worked out from those. The 120 s bound ends the wait if answers
    // stay away.
    while (answered < runs.size() && since(start) < 120.0) {
        for (auto& c : clients)
            for (const auto& a : c->poll()) {
                ++answered;
                kept += a.kind == RecordsClient::Answer::Submitted;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = since(start);
    std::printf("submissions through a server of one worker (%s): %zu kept of %zu in %.2f s, %.1f a second\n",
                what.c_str(), kept, runs.size(), seconds, kept / seconds);
    // boardSpeed uses the same file name with a new host key, so it must not find this server's
    // entry there.
    std::filesystem::remove(known);
}

// Fills the store, times questions put to it directly, then starts a service on the same place and
// times the same board through it. The place should be empty at the start, or the row counts no
// longer hold.
void boardSpeed(const records::StorePlace& place, const std::string& what, double seconds)
{
    std::string why;
    auto store = records::openRecordStore(place, true, why);
    if (!store) {
        std::cerr << "records_server: " << why << std::endl;
        std::exit(1);
    }
    // 10,000 runs: 1,000 on seed 1, the rest over 90 others.
    for (int i = 0; i < 10000; ++i) {
        records::RecordStore::Run run;
        // Runs from 1000 on spread over seeds 2 to 91, 100 to each: run 1000 has 1000 % 90 = 10
        // and goes to seed 12. A player's runs lie 1000 apart, which moves the seed on by 10, so
        // no player meets a seed twice. With 100 in place of 90, each player's later runs would
        // all fall on one seed.
        run.seed = i < 1000 ? 1 : 2 + static_cast<unsigned>(i % 90);
        run.playerKey = hexKey(1000 + i % 1000);
        run.name = "P" + std::to_string(1000 + i % 1000);
        // Scatters the wins over steps 3000 to 7999 instead of inserting them in order: run 0 gets
        // 3000, run 1 gets 5919. As 7919 and 5000 share no factor, the 1,000 runs on seed 1 all
        // differ.
        run.winStep = 3000 + (i * 7919) % 5000;
        char time[16];
        std::snprintf(time, sizeof time, "%.1f", run.winStep / 60.0);
        run.time = time;
        // Rows go straight to the store here, without checkSubmission, so the ghost need not be a
        // real run.
        run.ghost = "the ghost of run " + std::to_string(i);
        run.submittedAt = i;
        records::RecordStore::Outcome outcome;
        if (!store->submit(run, outcome, why)) {
            std::cerr << "records_server: " << why << std::endl;
            std::exit(1);
        }
    }
    long queries = 0;
    const double t0 = threadSeconds();
    const auto start = Clock::now();
    while (since(start) < seconds) {
        Board board;
        // Goes round players 1000 to 1999, each of whom has exactly one run on seed 1, so the
        // asker's row is there to be found.
        if (!store->board(1, hexKey(1000 + static_cast<int>(queries % 1000)), board, why)) {
            std::cerr << "records_server: " << why << std::endl;
            std::exit(1);
        }
        ++queries;
    }
    const double cpu = threadSeconds() - t0, took = since(start);
    // 2,000 queries in 3 s would print as 667 a second and 1500 µs each.
    std::printf("board queries on one connection (%s): %.0f a second (%.0f µs each), the asking thread using %.0f %% "
                "of a core\n",
                what.c_str(), queries / took, took / queries * 1e6, cpu / took * 100.0);

    // Over the loopback: a server of four workers, eight clients.
    const net::Identity host = net::Identity::generate();
    records::Limits limits;
    limits.workers = 4;
    // The eight clients share one address, so the limit must leave room for them all.
    limits.perAddress = 16;
    records::RecordsService service(host, place, buildId(), nullptr, limits);
    if (!service.start(0, why, true)) {
        std::cerr << "records_server: " << why << std::endl;
        std::exit(1);
    }
    const std::string known = (std::filesystem::temp_directory_path() / ("quorrel-bench-known-" + std::to_string(getpid()))).string();
    KnownHosts hosts(known);
    std::atomic<long> answers{0};
    std::atomic<bool> stop{false};
    std::atomic<double> clientsCpu{0.0};
    std::vector<std::thread> threads;
    for (int c = 0; c < 8; ++c)
        threads.emplace_back([&, c] {
            const double own = threadSeconds();
            std::array<uint8_t, 32> key = keyOf(1000 + c).publicKey();
            RecordsClient client("127.0.0.1:" + std::to_string(service.port()), hosts, key);
            int out = 0;
            while (!stop) {
                // Keeps eight questions out per client, 64 in all: if three answers arrive, the
                // next turn asks three more. Every kind of answer frees a place, but only a ready
                // board is counted.
                while (out < 8) {
                    client.askBoard(1);
                    ++out;
                }
                for (const auto& a : client.poll()) {
                    --out;
                    if (a.kind == RecordsClient::Answer::BoardReady)
                        ++answers;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            double seen = clientsCpu.load();
            while (!clientsCpu.compare_exchange_weak(seen, seen + threadSeconds() - own)) {
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every client connected
    // The baseline is read after the warm-up, so boards answered while clients were connecting are
    // left out.
    const long before = answers;
    const double cpuBefore = processSeconds();
    const auto measured = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long got = answers - before;
    // The sleep may overrun, so the rates divide by the time that really passed.
    const double wall = since(measured);
    const double cpuAll = processSeconds() - cpuBefore;
    // The threads use this function's locals by reference, so they are joined before it returns,
    // and before the service stops under them. Questions still out are not waited for.
    stop = true;
    for (std::thread& t : threads)
        t.join();
    service.stop();
    std::printf("boards answered over the loopback (%s, 4 workers, 8 clients): %.0f a second; the process used "
                "%.2f cores in all\n",
                what.c_str(), got / wall, cpuAll / wall);
    std::filesystem::remove(known);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string postgres;
    double seconds = 3.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--postgres" && i + 1 < argc)
            postgres = argv[++i];
        else
            seconds = std::max(0.5, std::atof(argv[i]));
    }
    if (chdir(QUORREL_DATA_DIR) != 0) {
        std::cerr << "records_server: cannot enter " << QUORREL_DATA_DIR << std::endl;
        return 1;
    }
    checkSpeed();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorrel-bench-records-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    records::StorePlace sqlite;
    sqlite.sqlitePath = (dir / "submit.sqlite").string();
    submitSpeed(sqlite, "SQLite");
    // A file of its own, so the 24 runs submitted on seed 13 are not among the 10,000.
    sqlite.sqlitePath = (dir / "boards.sqlite").string();
    boardSpeed(sqlite, "SQLite", seconds);
    if (!postgres.empty()) {
        records::StorePlace pg;
        pg.postgres = postgres;
        std::string why;
        auto db = records::openPostgres(postgres, why);
        // This deletes the three tables from whatever database CONNINFO names, so it must be one
        // whose records can be lost. IF EXISTS lets a new database pass.
        if (!db || !db->execute("DROP TABLE IF EXISTS runs, names, schema_version", why)) {
            std::cerr << "records_server: " << why << std::endl;
            return 1;
        }
        submitSpeed(pg, "PostgreSQL");
        // Does for PostgreSQL what the second file does for SQLite: the boards start from no rows.
        db->execute("DROP TABLE IF EXISTS runs, names, schema_version", why);
        boardSpeed(pg, "PostgreSQL", seconds);
    }
    // Both measures have returned by now, so their stores and services no longer hold these files.
    std::filesystem::remove_all(dir);
    return 0;
}

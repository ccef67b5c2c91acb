// SPDX-License-Identifier: GPL-3.0-or-later
// The list of servers with 10,000 registered: one quorrel_list process, the
// servers registered through the protocol (REGISTER, its CHALLENGE, the echo)
// from sockets on 1,250 loopback addresses of 8 ports each, then games'
// queries from 4,096 other loopback addresses as fast as the list answers
// them. It prints the list's memory (VmRSS) before and after the 10,000, the
// queries answered a second (one page each, the sources proven by a first
// query, as a game pages on), the list's processor time over them, and what
// a whole walk of the list costs a game: its pages and bytes. Then the same
// handling in this process without sockets, a stranger's query and a proven
// one of eight pages, for the processor time a query takes.
//   bench/server_list [SECONDS]    (SECONDS of queries, 5 by default)
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SFML/Network.hpp>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "race/finding/registry.h"
#include "race/finding/wire.h"

using namespace race::finding;

namespace {

constexpr int kServers = 10000;
constexpr int kPortsPerAddress = 8;
constexpr int kGameAddresses = 4096;
constexpr int kInFlight = 512;  // queries out at once
constexpr int kThreads = 4;     // of games asking

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

long rssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::atol(f.c_str());
        if (i == 15)
            stime = std::atol(f.c_str());
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A typical entry: a name of 12 letters, a fingerprint of 19.
Listing typical(int i)
{
    Listing l;
    char name[16];
    std::snprintf(name, sizeof name, "SERVER %05d", i);
    l.name = name;
    l.players = i % 33;
    l.phase = static_cast<RoundPhase>(i % 4);
    l.fingerprint = "ABCD-EFGH-IJKL-MNOP";
    return l;
}

// A socket whose descriptor poll() and epoll take: SFML's selector takes
// none beyond the first thousand.
struct Socket : sf::UdpSocket {
    using sf::UdpSocket::getHandle;
};

bool receiveWithin(Socket& s, Bytes& into, double seconds)
{
    pollfd p{s.getHandle(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) != 1)
        return false;
    uint8_t buffer[2048];
    std::size_t n = 0;
    sf::IpAddress from;
    unsigned short port = 0;
    if (s.receive(buffer, sizeof buffer, n, from, port) != sf::Socket::Done)
        return false;
    into.assign(buffer, buffer + n);
    return true;
}

// Registers server i through the challenge, from its own address and port.
bool registerOne(int i, unsigned short listPort)
{
    const sf::IpAddress list = sf::IpAddress::LocalHost;
    Socket s;
    const int a = i / kPortsPerAddress;
    const sf::IpAddress address(127, 1, static_cast<sf::Uint8>(a / 250), static_cast<sf::Uint8>(a % 250 + 1));
    if (s.bind(static_cast<unsigned short>(30000 + i % kPortsPerAddress), address) != sf::Socket::Done)
        return false;
    Bytes reply;
    Bytes r = registration({0, typical(i)});
    s.send(r.data(), r.size(), list, listPort);
    if (!receiveWithin(s, reply, 1.0))
        return false;
    const auto cookie = readChallenge(reply.data(), reply.size());
    if (!cookie)
        return false;
    r = registration({*cookie, typical(i)});
    s.send(r.data(), r.size(), list, listPort);
    if (!receiveWithin(s, reply, 1.0))
        return false;
    const auto l = readListed(reply.data(), reply.size());
    return l && !l->full;
}

// Every server; those the per-address limit refused (addresses that share a
// slot of its table) again a second later, as their next heartbeat would.
int registerAll(unsigned short listPort, int& again)
{
    std::vector<int> left;
    for (int i = 0; i < kServers; ++i)
        left.push_back(i);
    again = 0;
    for (int round = 0; round < 5 && !left.empty(); ++round) {
        if (round > 0) {
            again += static_cast<int>(left.size());
            sleep(1);
        }
        std::vector<int> refused;
        for (int i : left)
            if (!registerOne(i, listPort))
                refused.push_back(i);
        left = refused;
    }
    return kServers - static_cast<int>(left.size());
}

void queries(unsigned short listPort, pid_t listPid, double seconds)
{
    const sf::IpAddress list = sf::IpAddress::LocalHost;
    std::vector<std::unique_ptr<Socket>> games;
    std::vector<uint64_t> cookies;
    for (int g = 0; g < kGameAddresses; ++g) {
        auto s = std::make_unique<Socket>();
        const sf::IpAddress address(127, 2, static_cast<sf::Uint8>(g / 250), static_cast<sf::Uint8>(g % 250 + 1));
        if (s->bind(40000, address) != sf::Socket::Done)
            continue;
        // A first query, as a stranger: one page and the cookie that proves it.
        const Bytes q = query({});
        s->send(q.data(), q.size(), list, listPort);
        Bytes reply;
        if (!receiveWithin(*s, reply, 1.0))
            continue;
        const auto p = readPage(reply.data(), reply.size());
        if (!p)
            continue;
        s->setBlocking(false);
        cookies.push_back(p->cookie);
        games.push_back(std::move(s));
    }
    if (games.empty()) {
        std::printf("no game could ask the list\n");
        return;
    }

    // As fast as it answers: kInFlight queries out, a new one for each page
    // back, from kThreads threads (one alone cannot ask as fast as the list answers).
    struct Count {
        long sent = 0, answered = 0, bytes = 0;
    };
    std::vector<Count> counts(kThreads);
    const double cpuBefore = cpuSeconds(listPid);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Count& c = counts[static_cast<size_t>(t)];
            std::vector<size_t> mine;
            for (size_t i = static_cast<size_t>(t); i < games.size(); i += kThreads)
                mine.push_back(i);
            const int ready = epoll_create1(0);
            for (size_t i : mine) {
                epoll_event e{};
                e.events = EPOLLIN;
                e.data.u64 = i;
                epoll_ctl(ready, EPOLL_CTL_ADD, games[i]->getHandle(), &e);
            }
            size_t next = 0;
            const auto ask = [&] {
                const size_t i = mine[next];
                next = (next + 1) % mine.size();
                Query q;
                q.cookie = cookies[i];
                const Bytes b = query(q);
                games[i]->send(b.data(), b.size(), list, listPort);
                ++c.sent;
            };
            for (int i = 0; i < kInFlight / kThreads; ++i)
                ask();
            epoll_event events[256];
            uint8_t buffer[2048];
            while (since(start) < seconds) {
                const int n = epoll_wait(ready, events, 256, 100);
                if (n <= 0) {
                    for (int i = 0; i < kInFlight / kThreads; ++i)  // lost ones: fill the window again
                        ask();
                    continue;
                }
                for (int k = 0; k < n; ++k) {
                    Socket& g = *games[events[k].data.u64];
                    std::size_t got = 0;
                    sf::IpAddress from;
                    unsigned short port = 0;
                    while (g.receive(buffer, sizeof buffer, got, from, port) == sf::Socket::Done) {
                        ++c.answered;
                        c.bytes += static_cast<long>(got);
                        ask();
                    }
                }
            }
            close(ready);
        });
    for (std::thread& t : threads)
        t.join();
    const double wall = since(start), cpu = cpuSeconds(listPid) - cpuBefore;
    long sent = 0, answered = 0, bytes = 0;
    for (const Count& c : counts) {
        sent += c.sent;
        answered += c.answered;
        bytes += c.bytes;
    }
    std::printf("queries from %zu addresses, one page each: %.0f answered a second (%ld sent, %ld answered, %.0f "
                "bytes a page), the list's processor %.0f %% of a core\n",
                games.size(), static_cast<double>(answered) / wall, sent, answered,
                answered ? static_cast<double>(bytes) / static_cast<double>(answered) : 0.0, 100.0 * cpu / wall);

    // A game's whole walk, eight pages a query on its cookie.
    Socket& g = *games[0];
    g.setBlocking(true);
    Query q;
    q.cookie = cookies[0];
    q.pages = kMostPages;
    long pages = 0, walkBytes = 0, asks = 0;
    bool more = true;
    while (more && asks < 10000) {
        const Bytes b = query(q);
        g.send(b.data(), b.size(), list, listPort);
        ++asks;
        for (int k = 0; k < kMostPages; ++k) {
            Bytes reply;
            if (!receiveWithin(g, reply, 1.0))
                break;
            const auto p = readPage(reply.data(), reply.size());
            if (!p)
                break;
            ++pages;
            walkBytes += static_cast<long>(reply.size());
            q.cookie = p->cookie;
            if (!p->entries.empty())
                q.after = p->entries.back().place;
            more = p->more;
            if (!more)
                break;
        }
    }
    std::printf("a whole walk of the list: %ld queries (%ld bytes), %ld pages (%ld bytes, %.1f entries a page)\n", asks,
                asks * static_cast<long>(kQuerySize), pages, walkBytes, static_cast<double>(kServers) / static_cast<double>(pages));
}

// The handling alone, in this process: what a query costs the list's processor.
void handling()
{
    Registry::Limits limits;
    limits.perAddress = kPortsPerAddress;
    // Every source a second's worth of pages: the limits are not what is timed.
    limits.pagesPerSecond = limits.pagesAtOnce = limits.strangerPagesPerSecond = limits.strangerPagesAtOnce = 1e9;
    Registry list(limits);
    std::vector<Bytes> out;
    for (int i = 0; i < kServers; ++i) {
        const uint32_t address = 0x0a000000u + static_cast<uint32_t>(i / kPortsPerAddress);
        const unsigned short port = static_cast<unsigned short>(25565 + i % kPortsPerAddress);
        out.clear();
        Bytes r = registration({0, typical(i)});
        list.receive(r.data(), r.size(), address, port, 0.0, out);
        r = registration({*readChallenge(out[0].data(), out[0].size()), typical(i)});
        list.receive(r.data(), r.size(), address, port, 0.0, out);
    }
    const Bytes stranger = query({});
    out.clear();
    list.receive(stranger.data(), stranger.size(), 0xc0a80001, 40000, 1.0, out);
    Query proven;
    proven.cookie = readPage(out[0].data(), out[0].size())->cookie;
    proven.pages = kMostPages;
    proven.after = placeOf(0x0a000000u + 300, 25565);  // from the middle
    const Bytes provenBytes = query(proven);
    for (const auto& [what, bytes] : {std::pair<const char*, const Bytes*>{"a stranger's query (one page)", &stranger},
                                      {"a proven query of eight pages", &provenBytes}}) {
        const int n = 200000;
        const auto start = Clock::now();
        long pages = 0;
        for (int i = 0; i < n; ++i) {
            out.clear();
            list.receive(bytes->data(), bytes->size(), 0xc0a80001, 40000, 1.0, out);
            pages += static_cast<long>(out.size());
        }
        const double s = since(start);
        std::printf("in this process, %s: %.2f us each, %.0f a second on one core (%.1f pages each)\n", what,
                    1e6 * s / n, n / s, static_cast<double>(pages) / n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const unsigned short port = static_cast<unsigned short>(20000 + getpid() % 20000);
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string p = std::to_string(port);
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(127);
        execl(QUORREL_LIST, QUORREL_LIST, "--port", p.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    sleep(1);
    const long before = rssKiB(pid);
    const auto start = Clock::now();
    int again = 0;
    const int listed = registerAll(port, again);
    const double took = since(start);
    const long after = rssKiB(pid);
    std::printf("%d servers registered through their challenges in %.1f s (%d again a second later); the list's "
                "memory: %ld KiB before, %ld KiB after (%.0f bytes an entry)\n",
                listed, took, again, before, after, 1024.0 * static_cast<double>(after - before) / listed);
    queries(port, pid, seconds);
    std::printf("the list's memory after the queries: %ld KiB\n", rssKiB(pid));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    handling();
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The dedicated server under players, every one of whose runs it plays: one
// quorrel_server process with bots of its own (--bots, half the players), and
// joiners in this one for the rest, each on a socket of its own, greeting,
// joining, pressing START and sending their steps' inputs 20 times a second
// (W held and a turn: a circle), every step the server has not acknowledged.
// For 7, 15 and 31 players it prints the server's processor time a second
// (from /proc, measured from 1 s after GO) and the bytes and datagrams a
// second into and out of the server.
//   bench/race_server [SECONDS]    (SECONDS a measure, 10 by default)
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <SFML/Network.hpp>
#include <SFML/System.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "core/buildid.h"
#include "net/peerlink.h"
#include "race/protocol.h"
#include "support/sealed_socket.h"

namespace {

constexpr double kUdpIpBytes = 28.0;  // each datagram's IPv4 and UDP headers

struct Traffic {
    long bytesIn = 0, datagramsIn = 0;    // into the server
    long bytesOut = 0, datagramsOut = 0;  // out of it
};

class Bot {
public:
    Bot(int k, unsigned short serverPort, Traffic& traffic) : k(k), socket(serverPort), traffic(traffic)
    {
        session = (static_cast<uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
    }

    // Reads what the server sent and answers the way a game would.
    void poll()
    {
        const bool wasKeyed = socket.keyed();
        const std::vector<sf::Packet> packets = socket.receive(&traffic.bytesOut, &traffic.datagramsOut);
        if (socket.keyed() && !wasKeyed)
            send(race::encodeHello(session, "BOT" + std::to_string(k), buildId()));  // the server's: one tree
        for (const sf::Packet& packet : packets) {
            {
                const race::Message m = race::decode(packet);
                if (m.kind != race::Message::Good)
                    continue;
                if (m.type == race::kWelcome && token == 0) {
                    token = m.token;
                    send(race::encodeJoin(token, session, "BOT" + std::to_string(k)));  // admits us
                    send(race::encodeStart(token, 1));                                  // and asks for a round
                } else if (m.type == race::kRound && round == 0 && m.round.round != 0) {
                    // Our level begins now, its GO where the host's clock puts it.
                    round = m.round.round;
                    goStep = static_cast<int32_t>(std::lround((m.round.go - m.round.hostTime) * 60.0));
                    began = now;
                } else if (m.type == race::kRun && m.run.round == round) {
                    acked = std::max(acked, m.run.steps);
                }
            }
        }
    }

    void greet()
    {
        if (socket.keyed())
            return;
        socket.greet();
        ++traffic.datagramsIn;
        traffic.bytesIn += static_cast<long>(net::kGreetingSize);
    }

    // The steps due by `t` not yet acknowledged, as a game sends them.
    void sendInputs(double t)
    {
        now = t;
        if (!token || round == 0)
            return;
        const auto due = static_cast<uint32_t>(std::floor((t - began) * 60.0)) + 1;
        if (due <= acked)
            return;
        race::InputRun run;
        run.round = round;
        run.go = goStep;
        run.first = acked;
        const uint32_t count = std::min<uint32_t>(due - acked, race::kMaxSteps);
        run.steps.assign(count, race::WireStep{1, 0, glm::vec2(3.0f + 0.1f * static_cast<float>(k), 0.0f), {}});
        send(race::encodeInputs(token, run));
    }

    bool joined() const { return token != 0; }

private:
    void send(sf::Packet packet)
    {
        if (const size_t sent = socket.send(packet)) {
            ++traffic.datagramsIn;
            traffic.bytesIn += static_cast<long>(sent);
        }
    }

    int k;
    SealedSocket socket;
    Traffic& traffic;
    uint64_t session = 0;
    uint64_t token = 0;
    uint32_t round = 0;
    int32_t goStep = 0;
    double began = 0.0, now = 0.0;
    uint32_t acked = 0;  // steps the server has played
};

// The process's processor time so far (user and system), in seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The server's state folder (its key), the bench's own: never the user's.
std::string stateFolder()
{
    static std::string folder = [] {
        std::string pattern = "/tmp/quorrel-bench-XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    }();
    return folder;
}

pid_t startServer(unsigned short port, int bots)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(127);
        const std::string portText = std::to_string(port), botsText = std::to_string(bots);
        setenv("QUORREL_SEED", "13", 1);  // one level, whose towers the bots climb
        execl(QUORREL_SERVER, QUORREL_SERVER, "--port", portText.c_str(), "--bots", botsText.c_str(), "--state",
              stateFolder().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// One measure: `players` race on a fresh server (half of them its bots, the
// rest joiners here), from 1 s after GO for `seconds`.
void measure(int players, double seconds)
{
    const int serverBots = players / 2, joiners = players - serverBots;
    sf::UdpSocket probe;  // a free port for the server
    probe.bind(sf::Socket::AnyPort);
    const unsigned short port = probe.getLocalPort();
    probe.unbind();
    const pid_t server = startServer(port, serverBots);
    sf::sleep(sf::milliseconds(300));  // the server's start-up; greetings are repeated anyway

    Traffic traffic;
    std::vector<std::unique_ptr<Bot>> bots;
    for (int k = 0; k < joiners; ++k)
        bots.push_back(std::make_unique<Bot>(k, port, traffic));
    sf::Clock clock;
    double nextState = 0.0, nextGreeting = 0.0, measureFrom = -1.0, cpuFrom = 0.0;
    Traffic from;
    for (;;) {
        const double t = clock.getElapsedTime().asSeconds();
        for (auto& b : bots)
            b->poll();
        if (t >= nextGreeting) {
            nextGreeting = t + 1.0;
            for (auto& b : bots)
                if (!b->joined())
                    b->greet();
        }
        if (t >= nextState) {
            nextState += 0.05;
            for (auto& b : bots)
                b->sendInputs(t);
        }
        if (measureFrom < 0.0 && t >= 5.0) {  // the joins, the countdown, and a second of racing
            measureFrom = t;
            cpuFrom = cpuSeconds(server);
            from = traffic;
        }
        if (measureFrom >= 0.0 && t >= measureFrom + seconds)
            break;
        sf::sleep(sf::milliseconds(1));
    }
    const double span = clock.getElapsedTime().asSeconds() - measureFrom;
    const double cpu = cpuSeconds(server) - cpuFrom;
    const int joined = static_cast<int>(std::count_if(bots.begin(), bots.end(), [](auto& b) { return b->joined(); }));
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    const double inBytes = static_cast<double>(traffic.bytesIn - from.bytesIn) / span;
    const double inDatagrams = static_cast<double>(traffic.datagramsIn - from.datagramsIn) / span;
    const double outBytes = static_cast<double>(traffic.bytesOut - from.bytesOut) / span;
    const double outDatagrams = static_cast<double>(traffic.datagramsOut - from.datagramsOut) / span;
    std::printf("%2d players (%d bots, %d of %d joiners joined): server %.1f ms of processor a second (%.2f %% of a core); "
                "in %.1f kB/s in %.0f datagrams/s, out %.1f kB/s in %.0f datagrams/s "
                "(with IP and UDP headers: in %.1f kB/s, out %.1f kB/s)\n",
                players, serverBots, joined, joiners, 1000.0 * cpu / span, 100.0 * cpu / span, inBytes / 1000.0, inDatagrams,
                outBytes / 1000.0, outDatagrams, (inBytes + kUdpIpBytes * inDatagrams) / 1000.0,
                (outBytes + kUdpIpBytes * outDatagrams) / 1000.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const std::string state = stateFolder();  // made here, before any server is forked
    for (int players : {7, 15, 31})
        measure(players, seconds);
    if (state != "/tmp") {
        std::remove((state + "/server_key").c_str());
        rmdir(state.c_str());
    }
    return 0;
}

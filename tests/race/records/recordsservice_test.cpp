// SPDX-License-Identifier: GPL-3.0-or-later
// A records server in this process (its runs checked by a stand-in for the
// replay, which has its own tests) and the game's client against it over
// the loopback: the answers, the key pinned as the race pins it, and the
// limits a stranger meets (connections per address, a frame's size, an
// idle or malformed connection, replays at once per address).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "game/files/dailyseed.h"
#include "net/keyfiles.h"
#include "race/records/recordsclient.h"
#include "race/records/recordsservice.h"
#include "race/records/recordswire.h"

using records::RecordStore;
using records::RecordsService;
using Answer = RecordsClient::Answer;

namespace {

constexpr std::time_t kDay = 1799000000;  // 2027-01-03, a Sunday

// "run SEED KEY NAME STEPS": a run as the replay would prove it; anything
// else does not replay.
std::optional<RecordStore::Run> fakeCheck(const std::string& text, std::string& why)
{
    std::istringstream in(text);
    std::string word, keyChar;
    RecordStore::Run run;
    if (!(in >> word >> run.seed >> keyChar >> run.name >> run.winStep) || word != "run") {
        why = "Not ranked: the replay never wins";
        return std::nullopt;
    }
    run.playerKey = std::string(64, keyChar[0]);
    char time[16];
    std::snprintf(time, sizeof time, "%.1f", run.winStep / 60.0);
    run.time = time;
    run.ghost = text;
    return run;
}

std::string fakeRun(unsigned seed, char key, const std::string& name, long steps)
{
    return "run " + std::to_string(seed) + " " + key + " " + name + " " + std::to_string(steps) + "\n";
}

class Service : public testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("quorrel-records-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        place.sqlitePath = (dir / "records.sqlite").string();
        knownPath = (dir / "known_hosts").string();
        std::ofstream(knownPath) << "";
    }
    void TearDown() override
    {
        service.reset();
        std::filesystem::remove_all(dir);
    }

    void start(records::Limits limits = {}, RecordsService::Check check = fakeCheck, unsigned short port = 0)
    {
        service = std::make_unique<RecordsService>(identity, place, "test build", check, limits);
        service->clock = [] { return kDay; };
        service->say = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(sayMutex);
            said.push_back(line);
        };
        std::string why;
        ASSERT_TRUE(service->start(port, why, true)) << why;
        hostPort = "127.0.0.1:" + std::to_string(service->port());
    }

    // Polls until `count` answers came (or a minute passed: then fails).
    static std::vector<Answer> await(RecordsClient& client, size_t count)
    {
        std::vector<Answer> all;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (all.size() < count && std::chrono::steady_clock::now() < giveUp) {
            for (Answer& a : client.poll())
                all.push_back(std::move(a));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(all.size(), count);
        return all;
    }

    int connectRaw()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(service->port());
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        timeval wait{30, 0};  // a guard against a test that would hang, not a judge
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        return fd;
    }

    // The next frame's body; empty once the server closed.
    static net::Bytes readFrame(int fd)
    {
        uint8_t header[4];
        if (::recv(fd, header, 4, MSG_WAITALL) != 4)
            return {};
        net::Bytes body(records::frameLength(header));
        if (!body.empty() && ::recv(fd, body.data(), body.size(), MSG_WAITALL) != static_cast<ssize_t>(body.size()))
            return {};
        return body;
    }

    static bool closedByServer(int fd)
    {
        uint8_t byte;
        return ::recv(fd, &byte, 1, 0) == 0;
    }

    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(sayMutex);
        return said;
    }

    std::filesystem::path dir;
    records::StorePlace place;
    std::string knownPath, hostPort;
    net::Identity identity = net::Identity::generate();
    std::unique_ptr<RecordsService> service;
    std::mutex sayMutex;
    std::vector<std::string> said;
};

}  // namespace

TEST_F(Service, TheClientAsksAndSubmitsAndEveryAnswerComesBackThroughPoll)
{
    start();
    KnownHosts known(knownPath);
    std::string why;
    ASSERT_TRUE(known.load(why)) << why;
    net::PublicKey bob{};
    bob.fill(0xbb);  // "bbbb..." in hex, the stand-in's key of BOB's runs
    RecordsClient client(hostPort, known, bob);
    EXPECT_TRUE(client.poll().empty()) << "nothing can have come back yet";

    client.askDailySeed();
    client.submit(fakeRun(17, 'a', "ANN", 5000));
    client.submit(fakeRun(17, 'b', "BOB", 4000));
    client.submit(fakeRun(17, 'c', "CID", 6000));
    client.submit("edited run 17 d DAN 1\n");  // stands for a run that does not replay
    client.submit(fakeRun(17, 'e', "ann", 3000));
    client.submit(fakeRun(17, 'b', "BOB", 4500));
    std::vector<Answer> a = await(client, 7);
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0].kind, Answer::DailySeed);
    EXPECT_EQ(a[0].seed, dailySeedOf("2027-01-03"));
    EXPECT_EQ(a[1].kind, Answer::Submitted);
    EXPECT_TRUE(a[1].kept);
    EXPECT_EQ(a[1].place, 1);
    EXPECT_EQ(a[1].message, "Kept: place 1 of 1");
    EXPECT_EQ(a[2].place, 1);
    EXPECT_EQ(a[2].message, "Kept: place 1 of 2");
    EXPECT_EQ(a[3].place, 3);
    EXPECT_EQ(a[3].board.ranked, 3);
    EXPECT_EQ(a[4].kind, Answer::Failed);
    EXPECT_EQ(a[4].asked, Answer::Submitted);
    EXPECT_EQ(a[4].message, "Not ranked: the replay never wins");
    EXPECT_EQ(a[5].kind, Answer::Failed);
    EXPECT_EQ(a[5].message, "The name ann is taken on this server by another player's key");
    EXPECT_EQ(a[6].kind, Answer::Submitted);
    EXPECT_FALSE(a[6].kept);
    EXPECT_EQ(a[6].place, 1);
    EXPECT_EQ(a[6].message, "Not kept: your best on this seed is faster, place 1 of 3");

    client.askBoard(17);
    client.askBoard(18);
    a = await(client, 2);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(a[0].kind, Answer::BoardReady);
    EXPECT_EQ(a[0].seed, 17u);
    ASSERT_EQ(a[0].board.top.size(), 3u);
    EXPECT_EQ(a[0].board.top[0].name, "BOB");
    EXPECT_EQ(a[0].board.top[0].time, "66.7");
    EXPECT_EQ(a[0].board.top[1].name, "ANN");
    EXPECT_EQ(a[0].board.top[2].name, "CID");
    ASSERT_TRUE(a[0].board.yours);
    EXPECT_EQ(a[0].board.yours->name, "BOB");
    EXPECT_EQ(a[1].kind, Answer::BoardReady);
    EXPECT_TRUE(a[1].board.top.empty());

    client.askGhost(a[0].board.top[1].runId);
    client.askGhost(std::string(32, '0'));
    client.askGhost("not an id");
    const std::string annId = a[0].board.top[1].runId;
    a = await(client, 3);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].kind, Answer::GhostReady);
    EXPECT_EQ(a[0].runId, annId);
    EXPECT_EQ(a[0].ghostText, fakeRun(17, 'a', "ANN", 5000)) << "the file as it was submitted";
    EXPECT_EQ(a[1].kind, Answer::Failed);
    EXPECT_EQ(a[1].asked, Answer::GhostReady);
    EXPECT_EQ(a[1].message, "No ranked run has the id " + std::string(32, '0'));
    EXPECT_EQ(a[2].kind, Answer::Failed);

    // The key met is remembered for the address, as the race remembers it.
    KnownHosts reread(knownPath);
    ASSERT_TRUE(reread.load(why));
    EXPECT_EQ(reread.find(hostPort), identity.publicKey());
    const std::vector<std::string> log = lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "records: seed 17: BOB kept after 66.7 s, place 1 of 2"), log.end());
}

TEST_F(Service, AnotherKeyAtTheAddressOrOneNotTheFingerprintGivenIsNotTrusted)
{
    start();
    KnownHosts known(knownPath);
    std::string why;
    ASSERT_TRUE(known.load(why));
    {
        RecordsClient first(hostPort, known, std::nullopt);
        first.askDailySeed();
        ASSERT_EQ(await(first, 1)[0].kind, Answer::DailySeed);
    }
    const unsigned short port = service->port();
    service.reset();
    const net::Identity original = identity;
    identity = net::Identity::generate();  // an impostor on the same port
    start({}, fakeCheck, port);
    const std::string refused = "The records server " + hostPort + " has the key " +
                                net::fingerprint(identity.publicKey()) + ", not " +
                                net::fingerprint(original.publicKey()) + ": its records are not trusted";
    {
        RecordsClient again(hostPort, known, std::nullopt);
        again.askBoard(17);
        const Answer a = await(again, 1)[0];
        EXPECT_EQ(a.kind, Answer::Failed);
        EXPECT_EQ(a.asked, Answer::BoardReady);
        EXPECT_EQ(a.message, refused);
    }
    KnownHosts reread(knownPath);
    ASSERT_TRUE(reread.load(why));
    EXPECT_EQ(reread.find(hostPort), original.publicKey()) << "the key met first stays";

    // A fingerprint given with the address wins over the file: the right one is trusted.
    RecordsClient pinned(hostPort + "/" + net::fingerprint(identity.publicKey()), known, std::nullopt);
    RecordsClient wrong(hostPort + "/" + net::fingerprint(original.publicKey()), known, std::nullopt);
    RecordsClient typo(hostPort + "/NOT-A-FINGERPRINT", known, std::nullopt);
    pinned.askDailySeed();
    wrong.askDailySeed();
    typo.askDailySeed();
    EXPECT_EQ(await(pinned, 1)[0].kind, Answer::DailySeed);
    const Answer w = await(wrong, 1)[0];
    EXPECT_EQ(w.kind, Answer::Failed);
    EXPECT_NE(w.message.find("its records are not trusted"), std::string::npos) << w.message;
    EXPECT_EQ(await(typo, 1)[0].kind, Answer::Failed);
    ASSERT_TRUE(reread.load(why));
    EXPECT_EQ(reread.find(hostPort), identity.publicKey()) << "the key let in by its fingerprint replaces the one known";
}

TEST_F(Service, AStrangerIsBoundedConnectionsFramesIdlenessAndReplays)
{
    // A check that holds its first run until let go: one replay under way.
    std::mutex m;
    std::condition_variable cv;
    bool letGo = false;
    std::atomic<int> checking{0};
    auto held = [&](const std::string& text, std::string& why) {
        checking++;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return letGo; });
        return fakeCheck(text, why);
    };
    records::Limits limits;
    limits.perAddress = 4;
    limits.replaysPerAddress = 1;
    limits.idle = 1.0;
    start(limits, held);
    const net::Identity& host = identity;

    // Four connections from one address, each greeted; the fifth is turned away.
    int fds[5];
    for (int i = 0; i < 4; ++i) {
        fds[i] = connectRaw();
        const net::Bytes hello = readFrame(fds[i]);
        records::Hello h;
        std::string why;
        ASSERT_TRUE(records::decodeHello(hello.data(), hello.size(), h, why)) << why;
        EXPECT_EQ(h.key, host.publicKey());
        EXPECT_EQ(h.build, "test build");
    }
    fds[4] = connectRaw();
    const net::Bytes full = readFrame(fds[4]);
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(full[0], records::kFull);
    EXPECT_TRUE(closedByServer(fds[4]));
    ::close(fds[4]);

    // One submission being replayed; a second from the same address is refused at once.
    records::Request submit;
    submit.type = records::kSubmit;
    submit.ghostText = fakeRun(17, 'a', "ANN", 5000);
    submit.nonce.fill(1);
    net::Bytes frame = records::framed(records::encodeRequest(submit));
    ASSERT_EQ(::send(fds[0], frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    while (checking == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    submit.nonce.fill(2);
    frame = records::framed(records::encodeRequest(submit));
    ASSERT_EQ(::send(fds[1], frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    net::Bytes body = readFrame(fds[1]);
    records::Answer busy;
    std::string why;
    ASSERT_TRUE(records::decodeAnswer(body.data(), body.size(), host.publicKey(), submit.nonce, busy, why)) << why;
    EXPECT_EQ(busy.type, records::kRefused);
    EXPECT_EQ(busy.line, "The records server is busy with your other runs: try again in a minute");

    // A frame over its type's limit, and one no game sends: refused, then closed.
    ::close(fds[1]);
    ::close(fds[3]);
    const uint8_t huge[] = {0xff, 0xff, 0xff, 0xff, records::kSubmit};
    const uint8_t longDaily[] = {0, 0, 1, 0, records::kAskDaily};
    const uint8_t unknown[] = {0, 0, 0, 17, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::pair<const uint8_t*, size_t> bad[] = {{huge, sizeof huge}, {longDaily, sizeof longDaily}, {unknown, sizeof unknown}};
    for (const auto& [bytes, size] : bad) {
        const int fd = connectRaw();
        readFrame(fd);  // the greeting
        ASSERT_EQ(::send(fd, bytes, size, 0), static_cast<ssize_t>(size));
        body = readFrame(fd);
        records::Answer refused;
        ASSERT_FALSE(body.empty());
        ASSERT_TRUE(records::decodeAnswer(body.data(), body.size(), host.publicKey(), records::Nonce{}, refused, why))
            << why;
        EXPECT_EQ(refused.type, records::kRefused);
        EXPECT_TRUE(closedByServer(fd));
        ::close(fd);
    }

    // An idle connection is closed; one waiting on its replay is not.
    EXPECT_TRUE(closedByServer(fds[2]));
    {
        std::lock_guard<std::mutex> lock(m);
        letGo = true;
    }
    cv.notify_all();
    body = readFrame(fds[0]);
    records::Answer kept;
    submit.nonce.fill(1);
    ASSERT_TRUE(records::decodeAnswer(body.data(), body.size(), host.publicKey(), submit.nonce, kept, why)) << why;
    EXPECT_EQ(kept.type, records::kSubmitted);
    EXPECT_TRUE(kept.kept);
    ::close(fds[0]);
    ::close(fds[2]);
}

TEST_F(Service, TheClientNeverWaitsOnAServerThatDoesNotAnswer)
{
    // A listener that takes the connection and never greets.
    const int mute = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(mute, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(mute, 4), 0);
    ASSERT_EQ(getsockname(mute, reinterpret_cast<sockaddr*>(&at), &size), 0);
    KnownHosts known(knownPath);
    {
        RecordsClient client("127.0.0.1:" + std::to_string(ntohs(at.sin_port)), known, std::nullopt);
        client.askBoard(1);
        client.submit("run 1 a ANN 100\n");
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(client.poll().empty());
        // Destroyed with its thread waiting for the greeting: that thread ends on its own.
    }
    RecordsClient nowhere("no-such-host.invalid:1", known, std::nullopt);
    RecordsClient garbled("127.0.0.1", known, std::nullopt);
    nowhere.askDailySeed();
    garbled.askDailySeed();
    EXPECT_EQ(await(nowhere, 1)[0].kind, Answer::Failed);
    const Answer g = await(garbled, 1)[0];
    EXPECT_EQ(g.kind, Answer::Failed);
    EXPECT_EQ(g.asked, Answer::DailySeed);
    ::close(mute);
}

TEST_F(Service, AnAddressSubmitsNoMoreThanItsAllowance)
{
    records::Limits limits;
    limits.submitBurst = 3.0;
    limits.submitEvery = 1e6;  // nothing comes back during the test
    start(limits);
    KnownHosts known(knownPath);
    RecordsClient client(hostPort, known, std::nullopt);
    for (char who : {'a', 'b', 'c', 'd'})
        client.submit(fakeRun(17, who, std::string("P") + who, 5000));
    client.askBoard(17);  // questions are not submissions
    const std::vector<Answer> a = await(client, 5);
    ASSERT_EQ(a.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[i].kind, Answer::Submitted) << i;
    EXPECT_EQ(a[3].kind, Answer::Failed);
    EXPECT_EQ(a[3].message, "Too many runs from your address: try again in a minute");
    EXPECT_EQ(a[4].kind, Answer::BoardReady);
    EXPECT_EQ(a[4].board.ranked, 3);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/records/recordsclient.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/keyfiles.h"
#include "race/protocol.h"
#include "race/records/recordswire.h"

namespace {

using records::Nonce;
using Clock = std::chrono::steady_clock;

constexpr double kConnectTime = 5.0;   // seconds to connect and be greeted
constexpr double kAnswerTime = 10.0;   // for an answer
constexpr double kSubmitTime = 90.0;   // for a submission's, which the server replays first
// A request being answered still counts, because work() takes it off the queue after its answer is
// made: at 16, that is one in progress and 15 behind it.
constexpr size_t kMostWaiting = 16;    // requests queued; more fail at once

// A queued request. When ask() already knows that it must fail, `refusal` says why, and answerOf()
// turns that into a failure without touching the socket.
struct Pending {
    RecordsClient::Answer::Kind asked = RecordsClient::Answer::Failed;
    records::Request request;
    std::string refusal;  // fails without asking (in its turn, so that answers keep their order)
};

// A result on its way from the thread to poll(). The key travels with it because poll() checks it
// again, against whatever is pinned by then.
struct Came {
    RecordsClient::Answer answer;
    std::optional<net::PublicKey> key;  // what signed it; none for a failure of our own
};

// To be called straight after the call that failed, before another one can change errno.
std::string errnoText()
{
    return std::strerror(errno);
}

}  // namespace

// What the client and its thread have in common. ask() queues in `waiting`, work() answers from
// its front into `came`, and poll() empties that. The mutex guards those two, `stop` and `pinned`.
// Both sides hold it by shared_ptr, so it stays valid for a thread that is still finishing after
// the client is destroyed.
struct RecordsClient::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Pending> waiting;
    std::vector<Came> came;
    bool stop = false;
    std::optional<net::PublicKey> pinned;  // once known: a greeting with another key is not spoken to

    // Set by the constructor before the thread starts and left alone afterwards, so the thread
    // reads these without the lock.
    std::string host, hostPort, fingerprint;
    unsigned short port = 0;
    // Used by the thread alone, so it needs no lock. -1 means there is no connection, which is how
    // exchange() knows that it must connect first.
    int fd = -1;
    // The key from the open connection's greeting, stored once connect() has accepted it;
    // exchange() checks the answers against it.
    net::PublicKey serverKey{};

    // Takes the mutex, so it must not be called by code that already holds it.
    bool stopped()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }

    // Setting fd back to -1 makes a second call harmless and has the next exchange() connect anew.
    void disconnect()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // Waits for `events` on the socket until `deadline`, a tenth of a second
    // at a time, so that a client going away is seen soon.
    bool await(short events, Clock::time_point deadline, std::string& reason)
    {
        for (;;) {
            if (stopped()) {
                reason = "the client closed";
                return false;
            }
            // The deadline is absolute, so the calls made for one message share a single
            // allowance. The cast cuts off fractions: less than a whole millisecond left counts as
            // none.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                reason = "no answer in time";
                return false;
            }
            pollfd p{fd, events, 0};
            // With 250 ms left the waits are 100, 100 and 50 ms, and stop is looked at before each
            // one.
            const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
            // True also when poll reports an error or a hangup: the recv, send or SO_ERROR check
            // that follows finds out which.
            if (n > 0)
                return true;
            // An interrupted wait is no failure; the loop works out the time left again and goes
            // on.
            if (n < 0 && errno != EINTR) {
                reason = errnoText();
                return false;
            }
        }
    }

    // Reads one frame, the header and then as many bytes as it announces, and never asks for more
    // than that, so what follows stays in the socket. On false the stream may have stopped in
    // mid-frame, which is why the callers disconnect.
    bool readFrame(net::Bytes& body, size_t most, Clock::time_point deadline, std::string& reason)
    {
        uint8_t header[records::kFrameHeader];
        size_t have = 0;
        while (have < sizeof header) {
            if (!await(POLLIN, deadline, reason))
                return false;
            const ssize_t n = ::recv(fd, header + have, sizeof header - have, 0);
            // Zero from recv is the server's orderly close. EAGAIN and EINTR only mean that
            // nothing was read this time, and the loop waits again.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                reason = n == 0 ? "the server closed the connection" : errnoText();
                return false;
            }
            if (n > 0)
                have += static_cast<size_t>(n);
        }
        const uint32_t length = records::frameLength(header);
        // Checked before the body is allocated, so that the length the other side announces cannot
        // make the client reserve more than `most` bytes.
        if (length == 0 || length > most) {
            reason = "it sent a message of " + std::to_string(length) + " bytes, over the limit";
            return false;
        }
        body.assign(length, 0);
        have = 0;
        while (have < length) {
            if (!await(POLLIN, deadline, reason))
                return false;
            const ssize_t n = ::recv(fd, body.data() + have, length - have, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                reason = n == 0 ? "the server closed the connection" : errnoText();
                return false;
            }
            if (n > 0)
                have += static_cast<size_t>(n);
        }
        return true;
    }

    // A send may take just part of the bytes, so `sent` marks where the next one goes on. A false
    // return can leave half a request written, and the connection is then of no further use.
    bool writeAll(const net::Bytes& bytes, Clock::time_point deadline, std::string& reason)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            if (!await(POLLOUT, deadline, reason))
                return false;
            // MSG_NOSIGNAL makes a connection closed by the server an EPIPE error here instead of
            // a SIGPIPE, which would end the process by default.
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                reason = errnoText();
                return false;
            }
            if (n > 0)
                sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Connects and reads the greeting: the server's key, checked against the
    // one pinned when there is one.
    bool connect(std::string& reason)
    {
        // IPv4 only, to match the AF_INET socket made below; of the addresses found, the first is
        // the one tried.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // The lookup blocks and can't be interrupted by `stop`. It also comes before the deadline
        // is set, so its time is not part of kConnectTime.
        const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        if (status != 0 || !found) {
            reason = std::string("cannot find the host: ") + gai_strerror(status);
            return false;
        }
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const int connected = fd < 0 ? -1 : ::connect(fd, found->ai_addr, found->ai_addrlen);
        freeaddrinfo(found);
        // On a non-blocking socket EINPROGRESS is the usual result: the connection is still being
        // made, and the wait for POLLOUT below sees it finish.
        if (fd < 0 || (connected != 0 && errno != EINPROGRESS)) {
            reason = errnoText();
            disconnect();
            return false;
        }
        // One deadline for both the connection and the greeting: if connecting takes 3 s, 2 s are
        // left for the greeting.
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(kConnectTime));
        if (!await(POLLOUT, deadline, reason)) {
            disconnect();
            return false;
        }
        // A socket becomes writable when connecting fails as well as when it succeeds; SO_ERROR
        // tells the two apart.
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) {
            reason = std::strerror(error);
            disconnect();
            return false;
        }
        net::Bytes body;
        records::Hello hello;
        if (!readFrame(body, 512, deadline, reason)) {
            disconnect();
            return false;
        }
        // A server with no room sends this in place of its greeting. No key has been met and no
        // request made, so it is decoded with an empty key and nonce, and its line becomes the
        // reason shown to the player.
        if (!body.empty() && body[0] == records::kFull) {
            records::Answer full;
            if (records::decodeAnswer(body.data(), body.size(), {}, {}, full, reason))
                reason = full.line;
            disconnect();
            return false;
        }
        if (!records::decodeHello(body.data(), body.size(), hello, reason)) {
            disconnect();
            return false;
        }
        // Copied under the lock, since poll() may pin a key on the caller's thread at the same
        // moment.
        std::optional<net::PublicKey> pin;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pin = pinned;
        }
        // A fingerprint given with the address decides alone; the remembered key is compared below
        // only when there is none. Both checks come before any request is sent, so a server with
        // another key is not asked anything.
        if (!fingerprint.empty() && net::fingerprint(hello.key) != fingerprint) {
            reason = "has the key " + net::fingerprint(hello.key) + ", not " + fingerprint +
                     ": its records are not trusted";
            disconnect();
            return false;
        }
        if (fingerprint.empty() && pin && *pin != hello.key) {
            reason = "has the key " + net::fingerprint(hello.key) + ", not " + net::fingerprint(*pin) +
                     ": its records are not trusted";
            disconnect();
            return false;
        }
        serverKey = hello.key;
        return true;
    }

    // One request, on the connection kept from the last when the server
    // still has it open.
    bool exchange(const records::Request& request, records::Answer& answer, std::string& reason)
    {
        // Noted before connecting, because the retry below depends on it: a failure on a
        // connection made just now is final.
        const bool fresh = fd < 0;
        if (fresh && !connect(reason))
            return false;
        // The time runs from here, after connecting, so a slow connection takes nothing from the
        // answer's own allowance.
        const double seconds = request.type == records::kSubmit ? kSubmitTime : kAnswerTime;
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        net::Bytes body;
        // If the kept connection fails here, disconnect() leaves fd at -1, so the repeated call
        // counts as fresh and cannot repeat again: two tries at most. The request keeps its nonce
        // in both.
        if (!writeAll(records::framed(records::encodeRequest(request)), deadline, reason) ||
            !readFrame(body, records::kMaxAnswerBytes, deadline, reason)) {
            disconnect();
            // A kept connection the server closed while idle: once more on a new one.
            return !fresh && !stopped() && exchange(request, answer, reason);
        }
        // The answer must fit the connection's key and this request's nonce. If it does not
        // decode, the connection is dropped too, and the next request starts on a new one.
        if (!records::decodeAnswer(body.data(), body.size(), serverKey, request.nonce, answer, reason)) {
            disconnect();
            return false;
        }
        return true;
    }

    // Turns a queued request into the answer that poll() hands out. The seed and run id asked for
    // are filled in first, so that a failure still tells the caller which request it belongs to.
    Came answerOf(const Pending& p)
    {
        Came c;
        RecordsClient::Answer& a = c.answer;
        a.asked = p.asked;
        a.seed = p.request.seed;
        a.runId = p.request.runId;
        records::Answer got;
        std::string reason;
        if (!p.refusal.empty()) {
            a.kind = RecordsClient::Answer::Failed;
            a.message = p.refusal;
            return c;
        }
        if (!exchange(p.request, got, reason)) {
            a.kind = RecordsClient::Answer::Failed;
            // Reasons from the key checks begin with "has the " (8 characters) and read on as a
            // sentence: "The records server H has the key ...". Others follow a colon: "The
            // records server H: no answer in time".
            a.message = records::oneLine("The records server " + hostPort +
                                         (reason.compare(0, 8, "has the ") == 0 ? " " : ": ") + reason);
            return c;
        }
        // Set once the answer has decoded under this key. Failures that return above leave it
        // empty, and poll() passes those on without a key check.
        c.key = serverKey;
        switch (got.type) {
        case records::kDaily:
            a.kind = RecordsClient::Answer::DailySeed;
            a.seed = got.seed;
            break;
        case records::kBoard:
            a.kind = RecordsClient::Answer::BoardReady;
            a.board = got.board;
            a.seed = got.board.seed;
            break;
        case records::kGhost:
            a.kind = RecordsClient::Answer::GhostReady;
            a.ghostText = got.ghostText;
            break;
        case records::kSubmitted:
            a.kind = RecordsClient::Answer::Submitted;
            a.board = got.board;
            a.seed = got.board.seed;
            a.place = got.place;
            a.kept = got.kept;
            a.message = got.line;
            break;
        // Any other type counts as the server's refusal, with its own line as the message. It
        // still carries the key, so poll() checks who sent it.
        default:
            a.kind = RecordsClient::Answer::Failed;
            a.message = got.line;
            break;
        }
        // An answer to another request than ours is no answer.
        if ((p.asked == RecordsClient::Answer::BoardReady && a.kind == p.asked && a.seed != p.request.seed) ||
            (p.asked == RecordsClient::Answer::GhostReady && a.kind == p.asked && got.runId != p.request.runId) ||
            (a.kind != p.asked && a.kind != RecordsClient::Answer::Failed)) {
            a.kind = RecordsClient::Answer::Failed;
            a.message = "The records server " + hostPort + " answered another question";
        }
        return c;
    }

    // The thread's whole life: one request at a time, in the order asked, until `stop`. The lock
    // is released while answerOf() uses the network, so ask() and poll() are not held up by it.
    void work()
    {
        for (;;) {
            Pending next;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stop || !waiting.empty(); });
                if (stop)
                    break;
                // Copied and left in the queue, so that it still counts towards kMostWaiting while
                // it is being answered.
                next = waiting.front();
            }
            Came c = answerOf(next);
            std::lock_guard<std::mutex> lock(mutex);
            // Still the same request: ask() adds at the back, and nothing else removes from the
            // front.
            waiting.pop_front();
            if (stop)
                break;
            came.push_back(std::move(c));
        }
        // The socket is closed here, by the one thread that uses it, and not by the client's
        // destructor.
        disconnect();
    }
};

RecordsClient::RecordsClient(std::string hostPortText, KnownHosts& known,
                             std::optional<std::array<uint8_t, 32>> playerKey)
    : hostPort(std::move(hostPortText)), shared(std::make_shared<Shared>()), known(known), playerKey(playerKey)
{
    // "HOST:PORT/F" splits into "HOST:PORT" and "F". Without a slash, find() gives npos and
    // substr(0, npos) takes the whole text.
    const size_t slash = hostPort.find('/');
    knownAs = hostPort.substr(0, slash);
    if (slash != std::string::npos && !net::parseFingerprint(hostPort.substr(slash + 1), fingerprint))
        badAddress = "\"" + hostPort + "\" is not HOST:PORT/FINGERPRINT (a fingerprint as the server prints it)";
    std::string why;
    if (badAddress.empty() && !race::parseHostPort(knownAs, shared->host, shared->port, why))
        badAddress = "\"" + knownAs + "\" is not a records server's address: " + why;
    shared->hostPort = knownAs;
    shared->fingerprint = fingerprint;
    // With a fingerprint given, the known-hosts entry is not consulted, and `pinned` stays empty
    // until poll() meets the first acceptable key.
    if (fingerprint.empty())
        shared->pinned = pinned = known.find(knownAs);
    // The thread captures the shared state and not `this`, so that it may go on after the client
    // is gone.
    std::thread([s = shared] { s->work(); }).detach();
}

RecordsClient::~RecordsClient()
{
    // The thread ends on its own, within a tenth of a second unless a name
    // lookup holds it; nothing here waits for it.
    std::lock_guard<std::mutex> lock(shared->mutex);
    // Set under the lock: otherwise the thread could test it, miss the notification and then sleep
    // for good.
    shared->stop = true;
    shared->wake.notify_all();
}

// Puts a request in the queue, or fails it at once when the queue is full. Such a failure goes
// straight into `came` and so can overtake the answers to earlier requests.
void RecordsClient::ask(Answer::Kind asked, records::Request request, std::string refusal)
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->waiting.size() >= kMostWaiting) {
        Came failed;
        failed.answer.asked = asked;
        failed.answer.seed = request.seed;
        failed.answer.runId = request.runId;
        failed.answer.message = "Too many requests wait for the records server " + knownAs;
        shared->came.push_back(failed);
        return;
    }
    // Has to come before libsodium's random generator is used on the next line.
    net::sodiumReady();
    // A new nonce for each request queued; the answer is checked against it, so one made for an
    // earlier request does not pass for this one.
    randombytes_buf(request.nonce.data(), request.nonce.size());
    // A bad address outranks the request's own refusal, since nothing could be asked there anyway.
    shared->waiting.push_back({asked, std::move(request), badAddress.empty() ? refusal : badAddress});
    shared->wake.notify_all();
}

void RecordsClient::askDailySeed()
{
    records::Request r;
    r.type = records::kAskDaily;
    ask(Answer::DailySeed, r);
}

void RecordsClient::askBoard(unsigned seed)
{
    records::Request r;
    r.type = records::kAskBoard;
    r.seed = seed;
    r.player = playerKey;
    ask(Answer::BoardReady, r);
}

// An unusable id is still queued, with its refusal, so the caller hears of it through poll() like
// any other failure.
void RecordsClient::askGhost(const std::string& runId)
{
    records::Request r;
    r.type = records::kAskGhost;
    r.runId = runId;
    ask(Answer::GhostReady, r,
        records::usableRunId(runId) ? "" : "\"" + records::oneLine(runId) + "\" is no run id");
}

void RecordsClient::submit(const std::string& ghostText)
{
    records::Request r;
    r.type = records::kSubmit;
    // Checked before the copy, so an oversized run is neither duplicated nor sent; just its
    // refusal goes into the queue.
    const bool fits = ghostText.size() <= kMaxGhostBytes;
    if (fits)
        r.ghostText = ghostText;
    ask(Answer::Submitted, r, fits ? "" : "The run is too long to submit");
}

// Takes everything that has come in one swap, holding the lock briefly, then checks keys and
// writes known hosts without it. The checks of connect() are repeated because several answers can
// arrive before a first key is pinned: if one came under key A and the next under B, A is pinned
// here and B's answer becomes a failure.
std::vector<RecordsClient::Answer> RecordsClient::poll()
{
    std::vector<Came> came;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        came.swap(shared->came);
    }
    std::vector<Answer> answers;
    for (Came& c : came) {
        if (c.key) {
            // The first key met here is remembered, as the race does; one
            // given by its fingerprint must be it.
            const std::string met = net::fingerprint(*c.key);
            std::string refusal;
            if (!fingerprint.empty() && met != fingerprint)
                refusal = "The records server " + knownAs + " has the key " + met + ", not " + fingerprint +
                          ": its records are not trusted";
            else if (fingerprint.empty() && pinned && *pinned != *c.key)
                refusal = "The records server " + knownAs + " has the key " + met + ", not " +
                          net::fingerprint(*pinned) + ": its records are not trusted";
            if (!refusal.empty()) {
                Answer failed;
                failed.asked = c.answer.asked;
                failed.seed = c.answer.seed;
                failed.runId = c.answer.runId;
                failed.message = refusal;
                answers.push_back(failed);
                continue;
            }
            // A key let in by its fingerprint replaces the one known, as the race's does.
            if (!pinned) {
                pinned = *c.key;
                {
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    // Hands the key to the thread as well, so that connect() turns away a server
                    // with another one from now on.
                    shared->pinned = pinned;
                }
                // Written only when there is a file and its entry differs, so a key that is
                // already known causes no write.
                if (!known.path.empty() && known.find(knownAs) != pinned)
                    known.remember(knownAs, *pinned);
            }
        }
        answers.push_back(std::move(c.answer));
    }
    return answers;
}

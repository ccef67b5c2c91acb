// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/records/recordsservice.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "race/records/recordsanswers.h"
#include "race/records/recordswire.h"
#include "race/records/runcheck.h"

namespace records {

namespace {

// The longest request of any type but SUBMIT: a BOARD with a key.
constexpr size_t kMaxSmallRequest = 1 + 16 + 4 + 1 + 32;
// In seconds; takeDone() holds refusals to this, and forgetOldLines() drops an address's entry
// once it has passed.
constexpr double kSayEvery = 5.0;  // refusal lines per address
constexpr size_t kMostSaidAddresses = 1024;
constexpr size_t kMostAllowances = 4096;  // addresses whose submissions' allowance is spent in part
// A connection refused is shut for writing once its refusal is out, and
// what it still sends is read (up to this much, for this long) so that the
// refusal reaches it rather than a reset.
constexpr double kDrainTime = 2.0;
// 65536 bytes in all, added up over the calls to drain(); beyond that the connection is closed
// without waiting for kDrainTime.
constexpr size_t kMostDrained = 1 << 16;

// From the steady clock, so that setting the system's time does not disturb the timeouts. It is
// good for differences, not as a time of day.
double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One client as the network thread sees it. It moves through stages: `out` being written, then a
// request gathered in `in`, then `busy` with the workers, then `out` again. A refused one goes
// from `closing` to `draining` and is closed.
struct Connection {
    int fd = -1;
    uint32_t address = 0;
    net::Bytes in;            // the frame being read, its header first
    net::Bytes out;           // what is left to write
    size_t written = 0;
    double heard = 0.0;       // a byte read or written last
    // Below zero while no request is being read. Set at a request's first byte, and not moved by
    // later ones.
    double requestStarted = -1.0;
    bool busy = false;        // a request with the workers
    bool closing = false;     // closed once `out` is written
    double draining = -1.0;   // written and shut: what still comes is read and dropped until then
    size_t drained = 0;
};

// A request on its way to a worker. It names its connection by id and not by pointer, because the
// connection may be closed before the answer is ready.
struct Job {
    uint64_t connection = 0;
    uint32_t address = 0;
    Request request;
};

// An answer on its way back. The address is carried along so that takeDone() can settle the replay
// count even when the connection has gone.
struct Done {
    uint64_t connection = 0;
    uint32_t address = 0;
    bool submission = false;
    net::Bytes frame;
    std::string line;     // for the log
    bool refusal = false; // the line is a refusal's: at most one per address in 5 s
};

}  // namespace

// The server's whole state, split between one network thread, which owns the sockets and
// connections, and workers, which own a store each. They meet in `jobs` and `done`, both under
// `mutex`. A worker adds to `wake` after queueing an answer, which gets the network thread out of
// its poll.
struct RecordsService::Impl {
    Impl(const net::Identity& host, StorePlace place, std::string build, Check check, Limits limits)
        : host(host), place(std::move(place)), build(std::move(build)), check(std::move(check)), limits(limits)
    {
    }

    const net::Identity host;
    const StorePlace place;
    const std::string build;
    Check check;
    // The constructor replaces a worker count of 0, so start() finds the number already settled.
    Limits limits;
    std::function<void(const std::string&)> say;

    int listener = -1, wake = -1;
    unsigned short boundPort = 0;
    std::thread network;
    std::vector<std::thread> workers;
    std::vector<std::unique_ptr<RecordStore>> stores;

    std::mutex mutex;
    std::condition_variable jobsCame;
    std::deque<Job> jobs;
    std::deque<Done> done;
    std::atomic<bool> stopping{false};

    // The network thread's alone.
    std::map<uint64_t, Connection> connections;
    // Open connections by address. An entry goes when its count reaches 0, so the map does not
    // grow with every address ever seen.
    std::map<uint32_t, size_t> perAddress;
    std::map<uint32_t, size_t> replaying;  // submissions with the workers, by address (closed or not)
    std::map<uint32_t, double> saidAt;
    // Each address's submissions allowance (a token bucket: its level then, and when).
    std::map<uint32_t, std::pair<double, double>> allowance;
    // Counts up and is not reused, unlike descriptors, so a late answer can't reach a newer
    // connection by mistake.
    uint64_t nextId = 1;

    Counts counts;
    std::unique_ptr<Answerer> answerer;  // made at start, from the check and clock then set

    void tell(const std::string& line)
    {
        if (say)
            say(line);
    }

    // --- the workers ---

    void work(RecordStore& store)
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                jobsCame.wait(lock, [&] { return stopping || !jobs.empty(); });
                // Stopping goes before any jobs still queued; they are left unanswered.
                if (stopping)
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Done d = answer(store, job);
            {
                std::lock_guard<std::mutex> lock(mutex);
                done.push_back(std::move(d));
            }
            // Comes after the answer is in `done`, so that the network thread, once woken, finds
            // it there.
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
        }
    }

    // Runs on a worker's thread, so it touches the job and the store it is given and none of the
    // network thread's maps.
    Done answer(RecordStore& store, const Job& job)
    {
        Answered answered = answerer->answer(store, job.request, job.address);
        Done d;
        d.connection = job.connection;
        d.address = job.address;
        d.submission = job.request.type == kSubmit;
        d.frame = framed(answered.body);
        d.line = std::move(answered.line);
        d.refusal = answered.refusal;
        return d;
    }

    // --- the network thread ---

    void close(uint64_t id)
    {
        const auto it = connections.find(id);
        if (it == connections.end())
            return;
        ::close(it->second.fd);
        const auto a = perAddress.find(it->second.address);
        if (a != perAddress.end() && --a->second == 0)
            perAddress.erase(a);
        connections.erase(it);
    }

    // A request that cannot be read: refused (its nonce unknown, zeros), then closed.
    void sendRefusal(Connection& c, const std::string& line)
    {
        c.out = framed(answerer->refusal(Nonce{}, line).body);
        c.written = 0;
        c.closing = true;
        c.in.clear();
    }

    // Takes all the connections that are waiting, until accept4 has no more to give. A new one
    // starts with the greeting as its output, and since run() does not read while output is left,
    // the greeting goes out before any request is taken.
    void accept(double now)
    {
        for (;;) {
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            const uint32_t address = ntohl(from.sin_addr.s_addr);
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (connections.size() >= limits.connections || perAddress[address] >= limits.perAddress) {
                // Looking the address up with [] above made an entry of 0 if there was none; it is
                // taken out again.
                if (perAddress[address] == 0)
                    perAddress.erase(address);
                const net::Bytes full = framed(encodeFull(
                    connections.size() >= limits.connections ? "The records server is full: try again in a minute"
                                                             : "Too many connections from your address"));
                // Tried once and not waited for, so that a client turned away costs no place among
                // the connections. The client's connect() looks for this message where the
                // greeting would be.
                [[maybe_unused]] const ssize_t n = ::send(fd, full.data(), full.size(), MSG_NOSIGNAL);
                ::close(fd);
                counts.turnedAway++;
                continue;
            }
            Connection c;
            c.fd = fd;
            c.address = address;
            c.heard = now;
            c.out = framed(encodeHello(host.publicKey(), build));
            perAddress[address]++;
            connections.emplace(nextId++, std::move(c));
        }
    }

    // Reads what has come; a whole request goes to the workers.
    bool read(uint64_t id, Connection& c, double now)
    {
        uint8_t buffer[65536];
        for (;;) {
            // First the header alone is wanted, then the header and the length it gives: for a
            // length of 10, kFrameHeader + 10 bytes. Reading no further than that keeps a
            // following request in the socket until this one is answered.
            const size_t need = c.in.size() < kFrameHeader ? kFrameHeader : kFrameHeader + frameLength(c.in.data());
            if (c.in.size() >= need)
                break;
            const ssize_t n = ::recv(c.fd, buffer, std::min(sizeof buffer, need - c.in.size()), 0);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            // The start of the request, from which run() measures limits.requestTime.
            if (c.in.empty())
                c.requestStarted = now;
            c.in.insert(c.in.end(), buffer, buffer + n);
            c.heard = now;
            if (c.in.size() >= kFrameHeader) {
                const uint32_t length = frameLength(c.in.data());
                // The type is the first byte after the header. Until it has come, the general
                // limit alone applies; with it, anything but a submission is held to the much
                // lower kMaxSmallRequest.
                const bool small = c.in.size() > kFrameHeader && c.in[kFrameHeader] != kSubmit;
                if (length == 0 || length > kMaxRequestBytes || (small && length > kMaxSmallRequest)) {
                    sendRefusal(c, "A request of " + std::to_string(length) + " bytes is over the limit");
                    counts.turnedAway++;
                    return true;
                }
            }
        }
        Job job;
        job.connection = id;
        job.address = c.address;
        std::string why;
        if (!decodeRequest(c.in.data() + kFrameHeader, c.in.size() - kFrameHeader, job.request, why)) {
            sendRefusal(c, "A malformed request (" + why + ")");
            return true;
        }
        // Frees the memory as well as the contents, so that a connection kept open after a large
        // submission does not hold on to it.
        c.in.clear();
        c.in.shrink_to_fit();
        c.requestStarted = -1.0;
        if (job.request.type == kSubmit) {
            const char* refusal = nullptr;
            // Looked at before the allowance, since allowed() takes from it: a run refused because
            // others are still being replayed costs the address nothing.
            if (replaying[c.address] >= limits.replaysPerAddress)
                refusal = "The records server is busy with your other runs: try again in a minute";
            else if (!allowed(c.address, now))
                refusal = "Too many runs from your address: try again in a minute";
            if (refusal) {
                // Removes the entry of 0 that the lookup above may have made.
                if (replaying[c.address] == 0)
                    replaying.erase(c.address);
                // Unlike sendRefusal(), this knows the request's nonce and leaves the connection
                // open, as the request itself was well formed.
                c.out = framed(answerer->refusal(job.request.nonce, refusal).body);
                c.written = 0;
                return true;
            }
            // Given back in takeDone() and not when the connection closes, so that closing and
            // connecting again does not get an address more replays at once.
            replaying[c.address]++;
        }
        // From here until the answer is back, run() does not ask for this connection's input, so
        // it has at most one request with the workers.
        c.busy = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(std::move(job));
        }
        jobsCame.notify_one();
        return true;
    }

    // Writes as much as the socket takes now and keeps the place in `written` for the next call.
    // False means that the connection has failed.
    bool write(Connection& c, double now)
    {
        while (c.written < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.written += static_cast<size_t>(n);
            c.heard = now;
        }
        c.out.clear();
        c.out.shrink_to_fit();
        c.written = 0;
        // The refusal is fully written, so our side is shut and the drain period starts. Testing
        // `draining` keeps its end time from being moved by another call.
        if (c.closing && c.draining < 0.0) {
            ::shutdown(c.fd, SHUT_WR);
            c.draining = now + kDrainTime;
            c.in.clear();
            c.in.shrink_to_fit();
        }
        return true;
    }

    // A refused connection's last bytes, dropped; false once it is done.
    bool drain(Connection& c)
    {
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return false;
            if (n < 0)
                return true;
            // Counted over the connection's whole life and not per call, so sending in small
            // pieces does not get round kMostDrained.
            c.drained += static_cast<size_t>(n);
            if (c.drained > kMostDrained)
                return false;
        }
    }

    // Hands finished answers to their connections. The swap keeps the lock short, and the rest
    // works on maps that belong to this thread.
    void takeDone(double now)
    {
        std::deque<Done> came;
        {
            std::lock_guard<std::mutex> lock(mutex);
            came.swap(done);
        }
        for (Done& d : came) {
            if (d.submission) {
                // Done before the connection is looked up, because the replay is over whether or
                // not anyone still waits for it.
                const auto r = replaying.find(d.address);
                if (r != replaying.end() && --r->second == 0)
                    replaying.erase(r);
            }
            if (!d.line.empty()) {
                const auto said = saidAt.find(d.address);
                // Other lines are always told. For refusals from one address at 0, 3 and 6 s, the
                // first and the last are: the one at 3 s is dropped without moving the time, so 6
                // s is far enough from 0.
                if (!d.refusal || said == saidAt.end() || now - said->second >= kSayEvery) {
                    tell(d.line);
                    if (d.refusal)
                        saidAt[d.address] = now;
                }
            }
            const auto it = connections.find(d.connection);
            if (it == connections.end())
                continue;  // it closed meanwhile: the answer goes nowhere
            it->second.busy = false;
            it->second.out = std::move(d.frame);
            it->second.written = 0;
            // Starts the idle time afresh; the time spent with the workers is not the client's.
            it->second.heard = now;
        }
    }

    // Takes one submission from the address's allowance, when there is one.
    bool allowed(uint32_t address, double now)
    {
        const auto found = allowance.find(address);
        // An address not on record has its full allowance. Say the burst is 3 and one comes back
        // every 20 s: the first run leaves 2, and 10 s later the level is 2.5, so a second run
        // leaves 1.5.
        double level = limits.submitBurst;
        if (found != allowance.end())
            level = std::min(limits.submitBurst, found->second.first + (now - found->second.second) / limits.submitEvery);
        // Nothing is stored on a refusal, so the level goes on rising from the last run accepted,
        // and asking again too early does not delay it.
        if (level < 1.0)
            return false;
        if (found == allowance.end() && allowance.size() >= kMostAllowances)
            allowance.erase(allowance.begin());  // a flood of addresses: one whose allowance is forgotten early
        allowance[address] = {level - 1.0, now};
        return true;
    }

    void forgetOldLines(double now)
    {
        // An allowance that is whole again is no different from none.
        for (auto it = allowance.begin(); it != allowance.end();)
            it = it->second.first + (now - it->second.second) / limits.submitEvery >= limits.submitBurst
                     ? allowance.erase(it)
                     : std::next(it);
        for (auto it = saidAt.begin(); it != saidAt.end();)
            it = now - it->second >= kSayEvery ? saidAt.erase(it) : std::next(it);
        // A bound for many addresses within the same 5 s. The map is ordered by address, so the
        // numerically lowest go first, whatever their age; such an address may have a refusal
        // logged again early.
        while (saidAt.size() > kMostSaidAddresses)
            saidAt.erase(saidAt.begin());
    }

    // The network thread's loop: build the poll list, take finished answers, serve the
    // connections, then accept new ones. Accepting comes last so that the results of this poll are
    // not applied to a new connection that was given a descriptor just closed.
    void run()
    {
        std::vector<pollfd> fds;
        std::vector<uint64_t> ids;
        while (!stopping) {
            // Two fixed entries come first, which is why the connection ids[i] is found at fds[i +
            // 2].
            fds.assign({{wake, POLLIN, 0}, {listener, POLLIN, 0}});
            ids.clear();
            for (const auto& [id, c] : connections) {
                short events = 0;
                // Input is asked for when the connection has neither a request with the workers
                // nor output left, or is draining. Otherwise the bytes wait in the socket, which
                // slows a sender that does not wait for answers.
                if ((!c.busy && c.out.empty()) || c.draining >= 0.0)
                    events |= POLLIN;
                if (!c.out.empty())
                    events |= POLLOUT;
                fds.push_back({c.fd, events, 0});
                ids.push_back(id);
            }
            // Wakes at least every 200 ms, so that the time limits below are applied even when no
            // socket has anything to say.
            if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR)
                break;
            const double now = secondsNow();
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                // Sets the eventfd back to zero. This comes before takeDone(), so an answer queued
                // after its swap raises the count again and the next poll returns at once.
                [[maybe_unused]] const ssize_t n = ::read(wake, &count, sizeof count);
            }
            takeDone(now);
            for (size_t i = 0; i < ids.size(); ++i) {
                const auto it = connections.find(ids[i]);
                if (it == connections.end())
                    continue;
                Connection& c = it->second;
                const short r = fds[i + 2].revents;
                bool keep = true;
                if (c.draining >= 0.0) {
                    // A draining connection ends when the client closes, when it has sent too
                    // much, when its time is up or on an error. The rules for idle and slow
                    // connections below do not apply to it.
                    if (((r & POLLIN) && !drain(c)) || now > c.draining || (r & (POLLERR | POLLNVAL)))
                        close(ids[i]);
                    continue;
                }
                if (r & POLLOUT)
                    keep = write(c, now);
                // `draining` is tested again because the write just above may have finished a
                // refusal and shut the connection.
                if (keep && (r & POLLIN) && c.draining < 0.0)
                    keep = read(ids[i], c, now);
                if (keep && !c.out.empty() && c.written == 0)
                    keep = write(c, now);  // an answer made at once: no need to wait for the next poll
                // A hangup with input still to read is not acted on yet: read() takes the bytes
                // first and finds the end itself.
                if (keep && (r & (POLLERR | POLLHUP | POLLNVAL)) && !(r & POLLIN))
                    keep = false;
                // Idle, a request read too slowly, or an answer not taken.
                if (keep && !c.busy && now - c.heard > limits.idle)
                    keep = false;
                // A request sent a byte at a time keeps `heard` recent and would pass the idle
                // test; this bounds the time for the whole of it.
                if (keep && c.requestStarted >= 0.0 && now - c.requestStarted > limits.requestTime) {
                    keep = false;
                    counts.turnedAway++;
                }
                if (!keep)
                    close(ids[i]);
            }
            if (fds[1].revents & POLLIN)
                accept(now);
            forgetOldLines(now);
        }
        for (auto& [id, c] : connections)
            ::close(c.fd);
        connections.clear();
        perAddress.clear();
    }
};

RecordsService::RecordsService(const net::Identity& host, StorePlace place, std::string build, Check check,
                               Limits limits)
    : impl(std::make_unique<Impl>(host, std::move(place), std::move(build), std::move(check), limits))
{
    // The default check replays against this server's build. The string is captured by value, so
    // the function does not depend on `impl`.
    if (!impl->check) {
        const std::string serverBuild = impl->build;
        impl->check = [serverBuild](const std::string& text, std::string& why) {
            return checkSubmission(text, serverBuild, why);
        };
    }
    // hardware_concurrency() may return 0 when it can't tell: that becomes 1 worker, while 16
    // cores become 4.
    if (impl->limits.workers == 0)
        impl->limits.workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
}

RecordsService::~RecordsService()
{
    // The threads must be joined before `impl` goes: they use it, and destroying a std::thread
    // that is still joinable ends the program.
    stop();
}

bool RecordsService::start(unsigned short port, std::string& why, bool loopback)
{
    Impl& s = *impl;
    // `say`, like `clock` on the next line, is taken over as it is now, so both have to be set
    // before start().
    s.say = say;
    s.answerer = std::make_unique<Answerer>(s.host, s.check, clock, s.counts);
    // One connection a worker; the first makes or migrates the schema.
    for (size_t i = 0; i < s.limits.workers; ++i) {
        std::unique_ptr<RecordStore> store = openRecordStore(s.place, i == 0, why);
        if (!store) {
            s.stores.clear();
            return false;
        }
        s.stores.push_back(std::move(store));
    }
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(loopback ? INADDR_LOOPBACK : INADDR_ANY);
    // getsockname overwrites `at` with the address really bound. With port 0 the system picks one,
    // and port() then reports that.
    socklen_t size = sizeof at;
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(s.listener, 64) != 0 || getsockname(s.listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        why = "cannot listen on TCP port " + std::to_string(port) + " (" + std::strerror(errno) + ")";
        if (s.listener >= 0)
            ::close(s.listener);
        s.listener = -1;
        s.stores.clear();
        return false;
    }
    s.boundPort = ntohs(at.sin_port);
    s.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Each worker gets a store to itself and so needs no lock for it. The plain pointer holds
    // because stop() clears the stores after joining the workers.
    for (auto& store : s.stores)
        s.workers.emplace_back([&s, raw = store.get()] { s.work(*raw); });
    s.network = std::thread([&s] { s.run(); });
    return true;
}

unsigned short RecordsService::port() const
{
    return impl->boundPort;
}

void RecordsService::stop()
{
    Impl& s = *impl;
    // Nothing to do if it was not started or has already stopped, so the destructor may call this
    // after an explicit stop().
    if (!s.network.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Set under the mutex, so that a worker cannot test it, miss the notification and go on
        // sleeping.
        s.stopping = true;
        s.jobs.clear();
    }
    s.jobsCame.notify_all();
    const uint64_t one = 1;
    // Gets the network thread out of its poll at once instead of after up to 200 ms.
    [[maybe_unused]] const ssize_t n = ::write(s.wake, &one, sizeof one);
    s.network.join();
    // A worker in the middle of a replay finishes it first, so this can take as long as the replay
    // does. It may still write to `wake` on the way out, which is why the descriptors are closed
    // after the joins.
    for (std::thread& t : s.workers)
        t.join();
    s.workers.clear();
    s.stores.clear();
    ::close(s.listener);
    ::close(s.wake);
    s.listener = s.wake = -1;
}

const RecordsService::Counts& RecordsService::counts() const
{
    return impl->counts;
}

}  // namespace records

// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/hostlookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <thread>

// What the lookup's thread and the game both hold: the thread may outlive
// the lookup that started it.
struct HostLookup::Shared {
    // Guards the three fields below: the thread fills them in under it and poll() reads them under
    // it.
    std::mutex mutex;
    bool done = false;
    uint32_t address = 0;  // host byte order
    // Empty once done means found; poll() tells success from failure by this alone.
    std::string why;
};

// Takes the first address of the list only, and turns it from network to host byte order.
bool HostLookup::resolve(const std::string& host, uint32_t& address, std::string& why)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;  // the race speaks IPv4
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || !found) {
        why = error != 0 ? gai_strerror(error) : "no address";
        return false;
    }
    address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

HostLookup::HostLookup(const std::string& host, Resolver resolver) : host(host), started(std::chrono::steady_clock::now())
{
    in_addr dotted{};
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        address = sf::IpAddress(ntohl(dotted.s_addr));
        status = Status::Found;
        return;
    }
    shared = std::make_shared<Shared>();
    // The thread holds copies of the name, the resolver and the pointer, nothing of `this`, so the
    // lookup may be destroyed while the resolver still blocks.
    std::thread([shared = shared, host, resolver = std::move(resolver)] {
        uint32_t address = 0;
        std::string why;
        const bool found = resolver(host, address, why);
        // Locked only after the resolver has returned, so that poll() never waits for the network.
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->done = true;
        shared->address = found ? address : 0;
        // A failure without a reason gets one, as an empty `why` would read as found.
        shared->why = found ? std::string() : why.empty() ? "not found" : why;
    }).detach();
}

HostLookup::~HostLookup() = default;

HostLookup::Status HostLookup::poll(std::chrono::steady_clock::time_point now)
{
    if (status != Status::Waiting)
        return status;
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->done) {
            if (shared->why.empty()) {
                address = sf::IpAddress(shared->address);
                status = Status::Found;
            } else {
                why = shared->why;
                status = Status::Failed;
            }
            shared.reset();
            return status;
        }
    }
    // Asked only after `done`: an answer that came at 6 s still counts if no poll gave up before
    // it.
    if (std::chrono::duration<double>(now - started).count() > kLongest) {
        why = "no answer within 5 s";
        status = Status::Failed;
        shared.reset();
    }
    return status;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A host name looked up away from the frames: the lookup runs on a thread of
// its own, and the game asks now and then whether it is done. A lookup that
// takes too long is given up (its thread is left to finish on its own; what
// it finds then goes nowhere).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SFML/Network/IpAddress.hpp>

class HostLookup {
public:
    static constexpr double kLongest = 5.0;  // seconds

    enum class Status { Waiting, Found, Failed };
    // Finds a name's address (host byte order), or says why not; may block.
    using Resolver = std::function<bool(const std::string& host, uint32_t& address, std::string& why)>;
    // The system's resolver (getaddrinfo, IPv4).
    static bool resolve(const std::string& host, uint32_t& address, std::string& why);

    // Starts looking `host` up (a dotted address is found at once).
    explicit HostLookup(const std::string& host, Resolver resolver = resolve);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // Whether it is done; `now` is the steady clock, so that the give-up can be tested.
    Status poll(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    const std::string host;
    sf::IpAddress address = sf::IpAddress::None;  // once Found
    std::string why;                              // once Failed: in a few words

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    std::chrono::steady_clock::time_point started;
    Status status = Status::Waiting;
};

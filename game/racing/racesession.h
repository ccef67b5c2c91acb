// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A game's seat in a race, alike whether it hosts the race (race::Host with
// the game's own player in it) or joins a host (race::Client): what the
// player does goes in, and out come who races, the round as the host runs
// it, and the others to show. The race's rules stay in race/; this only
// lets the game treat both seats the same.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/racing/hostlookup.h"
#include "net/keyfiles.h"
#include "race/client.h"
#include "race/finding/beacon.h"
#include "race/host.h"
#include "race/protocol.h"

class PeerLink;

class RaceSession {
public:
    using Say = std::function<void(const std::string&)>;
    virtual ~RaceSession() = default;

    // Once a frame, on the race's clock (seconds).
    virtual void update(double now) = 0;
    // START, Escape, and each step of the player's level: its number, its
    // inputs, and where it left the player.
    virtual void start(double now) = 0;
    virtual void left(double now) = 0;
    virtual void sendStep(uint32_t round, int32_t go, uint32_t number, const race::WireStep& step,
                          const glm::vec3& after) = 0;

    // Our race number once the host has given one; 0 before.
    virtual int number() const = 0;
    // The round under way as the host last told it, if any.
    virtual std::optional<race::RoundInfo> round(double now) const = 0;
    // The host's clock, as best known here.
    virtual double hostTime(double now) const = 0;
    virtual std::string nameOf(int number) const = 0;
    // The others nearest to us in our round (at most seven), and when they
    // last changed on our clock: a new time is a new picture of them.
    virtual const std::vector<race::RelayedPlayer>& others() const = 0;
    virtual double othersAt() const = 0;
    // The host's clock when it took that picture.
    virtual double othersSentAt() const = 0;
    // False while joining cannot go on (the host's name was not found; it is
    // looked up again now and then).
    virtual bool usable() const { return true; }
    virtual long dropped() const = 0;
    virtual long late() const = 0;
};

// The race hosted here: the game's player is number 1. Games looking for
// races on the network find it by the player's name.
class HostSession : public RaceSession {
public:
    HostSession(PeerLink& link, uint64_t session, const std::string& name, const Say& say, double now);
    ~HostSession() override;

    void update(double now) override;
    void start(double now) override { host.localStart(now); }
    void left(double now) override { host.localLeft(now); }
    void sendStep(uint32_t round, int32_t go, uint32_t number, const race::WireStep& step,
                  const glm::vec3& after) override;
    int number() const override { return me; }
    std::optional<race::RoundInfo> round(double now) const override;
    double hostTime(double now) const override { return now; }
    std::string nameOf(int number) const override;
    const std::vector<race::RelayedPlayer>& others() const override { return near; }
    double othersAt() const override { return nearAt; }
    double othersSentAt() const override { return nearAt; }
    long dropped() const override { return host.dropped; }
    long late() const override { return host.late; }

    race::Host host;
    race::finding::Beacon beacon;

private:
    PeerLink& link;
    int me = 0;
    std::vector<race::RelayedPlayer> near;
    double nearAt = -1.0, lastUpdate = 0.0;
};

// A race joined: the host's name looked up first, without holding frames,
// and looked up again every 10 s for as long as it is not found.
class JoinSession : public RaceSession {
public:
    static constexpr double kLookAgainAfter = 10.0;

    // `peer` is HOST:PORT, already checked; `resolver` finds its address.
    JoinSession(PeerLink& link, uint64_t session, const std::string& name, const Say& say, const std::string& peer,
                HostLookup::Resolver resolver = HostLookup::resolve);
    ~JoinSession() override;

    void update(double now) override;
    void start(double now) override { client.start(now); }
    void left(double now) override { client.left(now); }
    void sendStep(uint32_t round, int32_t go, uint32_t number, const race::WireStep& step,
                  const glm::vec3& after) override
    {
        client.sendStep(round, go, number, step, after);
    }
    int number() const override { return client.number(); }
    std::optional<race::RoundInfo> round(double) const override { return client.round(); }
    double hostTime(double now) const override { return client.hostTime(now); }
    std::string nameOf(int number) const override;
    const std::vector<race::RelayedPlayer>& others() const override { return client.others(); }
    double othersAt() const override { return client.othersAt; }
    double othersSentAt() const override { return client.othersHostTime(); }
    bool usable() const override { return found || failedWhy.empty(); }
    long dropped() const override { return client.dropped; }
    long late() const override { return client.late; }
    bool joined() const { return client.joined(); }

    race::Client client;

private:
    std::unique_ptr<KnownHosts> known;
    std::string knownAs;  // HOST:PORT as typed: its key's name in the file
    Say say;
    HostLookup::Resolver resolver;
    std::unique_ptr<HostLookup> lookup;
    std::string host;
    unsigned short port = 0;
    bool found = false;
    double lookAgainAt = 0.0;  // once a lookup failed
    std::string failedWhy;     // its reason, said once
};

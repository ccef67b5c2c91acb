// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A joiner's side of a race: greets its host (every 2 s until answered, and
// again after 3 s without a word from it, keeping its number, names and
// round unless the host turns out to have started again), echoes the token
// it was given (JOIN, every 1 s until admitted), repeats its newest START or
// LEFT until the host has it, says BYE three times, keeps its clock in step
// with the host's, and turns what the host says into what the game shows:
// who races (numbers and names), the round (seed, countdown, GO, wins, the
// board) and where the others are. Only packets from the host, carrying our
// token, are taken; a host that turns out to be ourselves is refused, and so
// is one whose key is not the one we know for it (the link checks the key's
// signature in its handshake; which key is right is ours to say).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <SFML/Network/IpAddress.hpp>

#include "net/securechannel.h"
#include "race/inputqueue.h"
#include "race/protocol.h"

class PeerLink;
class PeerConnection;

namespace race {

class Client {
public:
    static constexpr double kGreetEvery = 2.0;
    static constexpr double kPingEvery = 1.0;
    static constexpr size_t kExchangesKept = 64;  // a minute of PINGs
    static constexpr double kStateEvery = 0.05;
    // Nothing from the host for this long while joined (it sends a ROSTER
    // every second): greeted again, from wherever our packets now come from
    // (a NAT may have given us a new port), keeping our number and run.
    static constexpr double kQuietAfter = 3.0;
    // Welcomed back after this long without a word: the host has let us go
    // (after its 30 s, less a second for clocks that do not quite agree), so
    // it admits us anew, and what we did in its race is gone.
    static constexpr double kLetGoAfter = 29.0;

    Client(PeerLink& link, uint64_t session, std::string name);
    ~Client();  // says BYE when joined

    // Every line the client prints (joined, left, won, rounds, results,
    // connection troubles), for standard output and the screen.
    std::function<void(const std::string&)> say;

    // The host to join (already looked up). Joining another host, or the
    // same one again, starts over (saying BYE to the one before). `link`
    // must outlive the client.
    void join(const sf::IpAddress& address, unsigned short port, double now);

    // Once a frame: reads the link, greets, pings, applies what the host said.
    void update(double now);

    // What the player does.
    void start(double now);
    void left(double now);
    // One step of our level, as it took it (sent with the others not yet
    // acknowledged, 20 times a second).
    void sendStep(uint32_t round, int32_t go, uint32_t number, const WireStep& step, const glm::vec3& after);
    // This build's id, said in HELLO: a host of another refuses us.
    std::string build;

    // The host's key as we know it, set before join: a key met before (the
    // known-hosts file), or a fingerprint given with its address. Neither:
    // the first key met is taken (and the game remembers it).
    struct HostPin {
        std::optional<net::PublicKey> key;
        std::string fingerprint;
    };
    HostPin pin;
    // The key the host signed with, once its handshake checked; and whether
    // it was refused (said in one line naming both fingerprints: nothing
    // more is sent to that host).
    std::optional<net::PublicKey> hostKey() const;
    bool keyRefused() const { return refusedKey.has_value(); }

    bool joined() const { return token != 0 && you != 0; }
    int number() const { return you; }
    // The host's clock, as best known here (our clock plus the measured offset).
    double hostTime(double now) const { return now + offset; }
    const std::map<int, std::string>& roster() const { return names; }
    const std::optional<RoundInfo>& round() const { return currentRound; }
    const std::vector<RelayedPlayer>& others() const { return relayed; }
    double othersAt = -1.0;  // our clock when `others` arrived
    // The host's clock when it sent `others`: the pictures' own spacing,
    // whatever the network and our frames did to their arrival.
    double othersHostTime() const { return playersHostTime; }

    long dropped = 0;
    long late = 0;

private:
    void connect(double now);
    void resume(double now);
    void greet();
    void forgetHost(double now);
    void receive(const sf::Packet& packet, double now);
    void welcome(const Message& m, double now);
    void takeRoster(const Message& m, double now);
    void takeRound(const RoundInfo& r);
    void takePong(const Message& m, double now);
    void send(sf::Packet packet);
    void sendJoin(double now);
    void sendAction(double now);
    void sayBye();
    void tell(const std::string& line);
    void tellAbout(int number, const std::string& line, double now);
    void tellOnce(bool& said, const std::string& line);
    std::string nameOf(int number) const;
    std::string hostText() const;
    PeerConnection* open(double now);
    bool trusted(const net::PublicKey& key) const;
    void refuse(PeerConnection& c);

    PeerLink& link;
    uint64_t session;
    std::string name;
    uint64_t token = 0;
    uint64_t hostSession = 0;  // the host's, from its WELCOME
    int you = 0;
    // The clock offset of the quickest of the last exchanges: their window
    // moves on, so that two clocks drifting apart are followed.
    struct Exchange {
        double roundTrip, offset;
    };
    std::deque<Exchange> exchanges;
    double offset = 0.0;
    std::map<int, std::string> names;
    std::optional<RoundInfo> currentRound;
    std::vector<RelayedPlayer> relayed;

    sf::IpAddress hostAddress;
    unsigned short hostPort = 0;  // 0: no host to join
    int connection = 0;           // the link connection's id
    double greetedAt = -1e9, joinSentAt = -1e9, pingedAt = -1e9, stateSentAt = -1e9, actionSentAt = -1e9;
    double playersHostTime = -1.0;  // of the newest PLAYERS taken
    uint32_t serial = 0;            // of the newest START or LEFT (0: none yet)
    bool starting = false;          // whether that was START
    uint32_t acked = 0;             // the newest the host's roster said it took
    // Greeting the host again while keeping what it said: until a ROSTER
    // carrying our token (the old one, or one it gave at a new address).
    bool resuming = false;
    double heardAt = 0.0;  // our clock at the host's last packet with our token
    InputQueue inputs;
    bool buildSaid = false;
    std::optional<net::PublicKey> refusedKey;
    std::optional<net::PublicKey> keyMet;
    bool lossSaid = false, selfSaid = false, fullSaid = false, versionSaid = false;
    std::map<int, double> saidAbout;         // joined and left lines, per number
    std::map<int, std::string> formerNames;  // of players gone, for a board that still lists them
};

}  // namespace race

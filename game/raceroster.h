#pragma once
// The other players of a race as their packets tell of them: who joined, left
// and won, and where each is. Everything a peer sends is decoded and checked
// (see net/raceprotocol.h); on top of that a peer's states are applied at
// most at the rate they are sent, only forward in its level's time, never
// faster than a player can move, a new level only from the start, and at
// most seven players are taken in. No GL and no level here: it is fed
// packets and the time, and says what happened.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "net/raceprotocol.h"

class PeerLink;

// Where every player starts (x, z), above the first tower.
constexpr float kStartX = 20.0f, kStartZ = -30.0f;

struct RemotePlayer {
    int id = 0;             // the connection's id, as players are named
    int slot = -1;          // colour and capsule, 0 to 6; -1: not shown
    bool joined = false;
    bool ignored = false;   // speaks another protocol version, or one too many
    bool tracked = false;   // has a state in use
    bool everTracked = false;
    std::optional<RaceState> pending;  // the newest state received, not yet applied
    RaceState last, previous;
    double lastAt = 0.0, previousAt = 0.0;  // local seconds the states were applied
    bool wonSaid = false;
    long dropped = 0;
};

class RaceRoster {
public:
    static constexpr int kMaxShown = 7;
    static constexpr double kMinApplyInterval = 0.04;  // states are sent every 0.05 s
    static constexpr double kSilence = 5.0;            // no state for this long: left
    static constexpr float kMaxSpeed = 150.0f;         // units a second, falls included
    static constexpr float kYoungLevel = 10.0f;        // a level this young may give way
    static constexpr double kQuietBeforeNewLevel = 0.5;  // a new level only once the old one is quiet

    // `link` tells which connections still exist.
    explicit RaceRoster(PeerLink& link) : link(link) {}

    // One application packet from connection `id`, at local time `now`.
    void receive(int id, const sf::Packet& packet, double now);
    // Applies the states received (each peer's newest, at the rate they are
    // sent); players whose connection is gone or who fell silent leave.
    void update(double now);
    // The seed a START should build: the level a peer plays (the oldest).
    std::optional<unsigned> seedToJoin(double now) const;
    // The seed a young level should be rebuilt with, when peers play another.
    std::optional<unsigned> seedToSwitchTo(unsigned seed, float age, double now) const;
    // Where a remote player is drawn: between its last two states.
    static glm::vec3 shownPosition(const RemotePlayer& p, double now);

    std::map<int, RemotePlayer> peers;
    long dropped = 0;  // packets dropped, for whatever reason
    // Who joined, left and won, one line each; standard output unless replaced.
    std::function<void(const std::string&)> say;

private:
    void tell(const std::string& line);
    void drop(RemotePlayer& p, const std::string& why);
    // Why s cannot follow what p said before ("" when it can); stale: merely
    // late or repeated, which is no fault.
    std::string judge(const RemotePlayer& p, const RaceState& s, double now, bool& stale) const;
    void apply(RemotePlayer& p, const RaceState& s, double now);
    void leave(RemotePlayer& p);
    void checkPresence(double now);
    int freeSlot() const;

    PeerLink& link;
};

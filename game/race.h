#pragma once
// Racing other games over the peer link: one level for everyone, the other
// players seen as capsules and map dots, and who joined, left and won.
//
// Every packet a peer sends is decoded and checked before use (see
// net/raceprotocol.h); on top of that a peer's states are applied at most at
// the rate they are sent, only forward in its level's time, never faster than
// a player can move, and at most seven players are shown. Nothing a peer
// sends writes a file or changes a setting; its seed builds a level exactly
// as QUORREL_SEED would.
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "assets/mesh.h"
#include "gui/widgets/text.h"
#include "net/raceprotocol.h"

class GamePlaying;
class GModel;
class PeerLink;
struct Settings;

// How a game races: asked for by the options (RACE ON), by QUORREL_PORT or by a
// peer to join (QUORREL_PEER, else the options' RACE WITH field).
struct RaceSetup {
    bool wanted = false;
    unsigned short port = 25565;
    std::string peer;  // HOST:PORT, or empty to wait for others
};

// Reads QUORREL_PORT and QUORREL_PEER over the settings; a value that cannot
// be used is said in one line and left out.
RaceSetup raceSetupFrom(const Settings& settings);

struct RemotePlayer {
    int id = 0;             // the connection's id, as players are named
    int slot = -1;          // colour and capsule, 0 to 6; -1: not shown
    bool joined = false;
    bool ignored = false;   // speaks another protocol version
    bool tracked = false;   // has a state in use
    bool everTracked = false;
    std::optional<RaceState> pending;  // the newest state received, not yet applied
    RaceState last, previous;
    double lastAt = 0.0, previousAt = 0.0;  // local seconds the states were applied
    bool wonSaid = false;
    long dropped = 0;
};

class Race {
public:
    static constexpr int kMaxShown = 7;
    static constexpr double kSendInterval = 0.05;   // 20 states a second
    static constexpr double kMinApplyInterval = 0.04;
    static constexpr double kSilence = 5.0;          // no state for this long: left
    static constexpr int kMaxPacketsPerFrame = 64;   // per peer; the rest are dropped
    static constexpr float kMaxSpeed = 150.0f;       // units a second, falls included
    static constexpr float kYoungLevel = 10.0f;      // a level this young may give way
    static const std::array<glm::vec4, kMaxShown> kColours;

    explicit Race(PeerLink& link) : link(link) {}
    ~Race();

    // Binds the link (printing the port got) and greets the peer, if any.
    void start(const RaceSetup& setup);
    void connectTo(const std::string& peer);  // HOST:PORT

    // Once a frame: the link, what peers sent, our own state, the level.
    void frame();

    // One application packet from connection `id`, at local time `now`.
    void receive(int id, const sf::Packet& packet, double now);
    // Applies the states received (each peer's newest, at the rate they are
    // sent); players whose connection is gone or who fell silent leave.
    void update(double now);
    // The seed a START should build: the level a peer plays (the oldest).
    std::optional<unsigned> seedToJoin() const;
    // The seed a young level should be rebuilt with, when peers play another.
    std::optional<unsigned> seedToSwitchTo(unsigned seed, float age, double now) const;
    // Where a remote player is drawn: between its last two states.
    static glm::vec3 shownPosition(const RemotePlayer& p, double now);
    // Sends our player's state (or that we left) to every confirmed peer.
    void sendState(const RaceState& state);
    void sendLeft();
    // Shows remote players on the level's capsules and map.
    void showPlayers(GamePlaying& level, double now);

    double now() const;

    std::map<int, RemotePlayer> peers;
    long dropped = 0;  // packets dropped, for whatever reason
    // Who joined, left and won: a line on standard output, and a caption over
    // every screen for a few seconds.
    void say(const std::string& line);
    std::unique_ptr<GText> caption;

private:
    void drop(RemotePlayer& p, const std::string& why);
    void apply(RemotePlayer& p, const RaceState& s, double now);
    void leave(RemotePlayer& p);
    void checkPresence(double now);
    int freeSlot() const;
    void followLevel(double now);

    PeerLink& link;
    const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    double lastSent = -1.0;
    double captionUntil = 0.0;
    bool wasPlaying = false;
    // The level the capsules belong to, and the one built to join a peer's.
    const GamePlaying* capsuleLevel = nullptr;
    std::chrono::steady_clock::time_point capsuleLevelStart{};
    std::array<GModel*, kMaxShown> capsules{};
    GModel* capsuleTemplate = nullptr;  // holds the one buffer every capsule draws
    std::optional<unsigned> joining;
    std::chrono::steady_clock::time_point switchedLevelStart{};
    std::string peerJoined;  // the last peer connected to
    friend void startRaceIfWanted();
};

// The race under way, or null when the game plays alone.
extern Race* gRace;
// Starts racing on gPeerLink when the settings or the environment ask for it
// (at start-up, and when the options are left); joins a newly named peer.
void startRaceIfWanted();
// Says goodbye to the peers and lets the race go (before the window closes).
void endRace();

// Appends a capsule around the origin (its axis upright), flat shaded.
void appendCapsule(TriangleList& list, const glm::vec4& colour, float radius, float cylinder,
                   int segments);

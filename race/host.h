// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host of a race: a dedicated server, or a racing game nobody was told to
// join. It admits players (a race number 1-32 and a name each), relays to
// every player where the others are, and runs the rounds. Everything a
// joiner sends is checked; nothing a stranger sends makes us send more than
// one small answer, and no single packet makes a lasting change.
//
// Every packet crosses the link sealed (net/securechannel.h), in a session
// the link's handshake keyed: the link's greeting is answered statelessly,
// and a connection is its session, which the link moves to a joiner's new
// address once that address has shown it receives (a NAT's new port).
//
// Admission: a HELLO is answered with WELCOME carrying a token that is a
// keyed hash of the link session, the race session and the name (the key is
// random, made at start): nothing is kept for a connection that has not
// echoed its token. A JOIN that carries the session, the name and the right
// token admits the player. Every later packet must carry the token; one
// that does not is dropped and counted. A silent player keeps its place for
// 30 s, and a JOIN of its race session on another link session, with that
// session's token, moves it there (a joiner whose link greeted anew).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SFML/Network/IpAddress.hpp>
#include <glm/glm.hpp>

#include "race/levelbuilder.h"
#include "race/protocol.h"
#include "race/rounds.h"
#include "race/simrun.h"

class PeerLink;
class PeerConnection;

namespace race {

struct HostedPlayer {
    int number = 0;
    std::string name;           // as shown: usable, or PLAYER N
    int connection = 0;         // the link connection's id; 0 for the host's own player
    sf::IpAddress address;
    unsigned short port = 0;
    uint64_t token = 0;
    uint64_t session = 0;       // the joiner's, from its JOIN: what a JOIN from a new address must bring
    bool inLevel = false;       // sent START and no LEFT since
    double startedAt = -1.0;    // the host's clock at its START taken
    bool bot = false;           // played here by the autopilot
    std::shared_ptr<SimRun> run;  // its run of the round, from its inputs (or the autopilot's)
    // Its steps of the round before it has a run, in order, waiting for a
    // level: played as soon as one is ready.
    std::optional<InputRun> waiting;
    long levelCame = 0;         // the round's step its run began at, when its steps had waited for a level
    uint32_t serial = 0;        // of its newest START or LEFT taken: older ones and repeats are ignored
    bool ackDue = false;        // a START or LEFT taken since its last ROSTER
    double heardAt = 0.0;       // the host's clock at its last packet with its token
};

class Host {
public:
    static constexpr double kTick = 0.05;         // PLAYERS to each player, 20 a second
    static constexpr double kRosterEvery = 1.0;   // ROSTER and ROUND again, against loss
    // No packet for this long: left. Until then its place, number, name and
    // round entry wait for it, and the others see it stand where it was.
    static constexpr double kSilence = 30.0;
    // A JOIN of a player's session from another address (a NAT that gave it a
    // new port) moves it there only once it has been silent where it was for
    // this long: a late or replayed JOIN from an address it left does not
    // pull a player that is talking back to where it cannot hear.
    static constexpr double kMoveAfter = 1.0;
    static constexpr long kLagSteps = 2 * kStepsPerSecond;  // inputs this far behind the round: lagged out
    static constexpr long kLeadSteps = kStepsPerSecond / 2;  // and none taken this far ahead of it

    // `link` must be bound; the host answers on it.
    Host(PeerLink& link, uint64_t session);
    ~Host();

    // Everything the host prints (joined, left, won, rounds, results).
    std::function<void(const std::string&)> say;

    // The host's own player, when the host is a game: number 1, never on the
    // network. Its actions go through the same rules as a joiner's.
    int addLocalPlayer(const std::string& name, double now);
    void localStart(double now);
    void localLeft(double now);
    void localInputs(const InputRun& inputs, double now);

    // This build's id: a HELLO of another is refused (BUILD), in one line
    // naming both. Empty in tests that race one build.
    std::string build;
    // Where the level's models are read from (the data folder, entered).
    SceneryFiles scenery;
    // Players the host plays itself by the autopilot (BOT1 ...), in every
    // round a person races; none while nobody does.
    void addBots(int count, double now);

    // Once a frame (or tick): reads the link, answers, relays, runs rounds.
    void update(double now);

    // What the host's own player sees, as a joiner would from the packets.
    const std::map<int, HostedPlayer>& players() const { return byNumber; }
    RoundInfo roundInfo(double now) const { return rounds.info(now); }
    std::vector<RelayedPlayer> nearest(int number) const;

    // What the host keeps, table by table: once players have come and gone,
    // and the lines about them are old, nothing of theirs is left in any.
    struct Held {
        size_t players = 0, runs = 0, waiting = 0;  // players, their runs, those with steps waiting for a level
        size_t saidAbout = 0, toldOf = 0, versionSaid = 0;  // lines said, per player's address and per address
        size_t formerNames = 0;                             // names of players gone
        size_t levels = 0;                                  // built ahead, not yet taken
        size_t roundEntries = 0;                            // the rounds' players, next and gone
        bool operator==(const Held& o) const;
    };
    Held held() const;

    // Packets dropped for failing a check (wrong token, malformed, a lie),
    // and those that came late or were replaced (a normal network's doing).
    long dropped = 0;
    long late = 0;
    uint64_t session;
    Rounds rounds;
    // The levels of the round under way, built off the update's path.
    LevelBuilder levels;
    // Levels kept ready while a round is under way, beyond those its players
    // still lack: a player who joins it finds one at once.
    static constexpr size_t kSpareLevels = 2;
    // Steps kept for a player whose level is not built yet: 10 s, as a
    // joiner keeps those not acknowledged.
    static constexpr size_t kWaitingSteps = 600;

private:
    using Address = std::pair<uint32_t, unsigned short>;

    void receive(PeerConnection& connection, const sf::Packet& packet, double now);
    void hello(PeerConnection& connection, const Message& m, double now);
    void join(PeerConnection& connection, const Message& m, double now);
    bool move(PeerConnection& connection, const Message& m, double now);
    void adopt(HostedPlayer& p, PeerConnection& connection);
    std::string uniqueName(const std::string& name, int number) const;
    void act(HostedPlayer& p, PeerConnection* connection, const Message& m, double now);
    void takeInputs(HostedPlayer& p, const InputRun& inputs, double now);
    void simulate(double now);
    void runBots(const RoundInfo& info, long clockStep, double now);
    void judgeRun(HostedPlayer& p, double now);
    void refuseBuild(PeerConnection& connection, const Message& hello, double now);
    bool personRaces() const;
    void prepareLevels(const RoundInfo& info);
    void startRun(HostedPlayer& p, const RoundInfo& info, bool waited, double now);
    void keepWaiting(HostedPlayer& p, const InputRun& inputs);
    void start(HostedPlayer& p, double now);
    void leftLevel(HostedPlayer& p, double now);
    void leave(int number, double now);
    void otherVersion(PeerConnection& connection, int version, double now);
    void sayOtherVersion(const sf::IpAddress& from, unsigned short port, int version, double now);
    void checkPresence(double now);
    void sendToPlayers(double now);
    void tellAbout(const Address& who, const std::string& line, double now);
    void tell(const std::string& line);
    void forget(double now);
    uint64_t tokenFor(const PeerConnection& connection, uint64_t session, const std::string& name) const;
    bool mayTell(uint32_t address, double now);
    HostedPlayer* playerOn(const PeerConnection& connection);
    int freeNumber() const;
    std::string nameOf(int number) const;

    PeerLink& link;
    std::map<int, HostedPlayer> byNumber;
    uint64_t key[2];
    double lastTick = -1.0, lastRoster = -1.0;
    double latestNow = 0.0;  // the clock of the newest update, for what the link asks meanwhile
    int localNumber = 0;
    uint32_t latestRound = 0;          // the newest round begun: inputs of a later one are a lie
    bool rosterChanged = false;
    std::optional<RoundInfo> roundSent;  // as last sent, its host time aside
    std::map<Address, double> saidAbout;    // joined and left lines, per player
    std::map<uint32_t, std::pair<double, int>> toldOf;  // and per address: since when, how many
    std::map<uint32_t, double> versionSaid;  // "speaks protocol N" lines, per address
    std::map<int, std::string> formerNames;  // of players gone, for a board that still lists them
};

// A keyed 64-bit hash (SipHash-2-4) of the bytes, for tokens.
uint64_t keyedHash(const uint64_t key[2], const void* data, size_t size);

}  // namespace race

// SPDX-License-Identifier: GPL-3.0-or-later
// The dedicated race server: a host with no window, sound or GL, for racing
// over the internet. It runs until told to stop (SIGINT or SIGTERM), whoever
// comes and goes meanwhile.
#include <chrono>
#include <csignal>
#include <fstream>
#include <cstdint>
#include <future>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include <SFML/System/Sleep.hpp>
#include <unistd.h>

#include "core/buildid.h"
#include "core/datadir.h"
#include "core/userdirs.h"
#include "core/version.h"
#include "net/keyfiles.h"
#include "net/peerlink.h"
#include "race/finding/beacon.h"
#include "race/host.h"
#include "race/protocol.h"
#include "race/records/conninfo.h"
#include "race/records/recordsservice.h"
#include "sim/scenery.h"

namespace {

// The start-up goes from arguments and environment to the level's models, the key, the UDP socket
// and then the optional records, and a failure at one of these steps ends the program before any
// race. One socket carries both the race and the finding traffic: the link passes datagrams on to
// the beacon, and the beacon sends through the link's socket. The main loop sets a single clock
// value that the host, the beacon and the callbacks share. A signal sets a flag, the loop ends at
// its next check, and the records are stopped before the last counts are printed.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    // Nothing but the flag is touched here, since a handler may interrupt any statement, a locked
    // print included.
    stopRequested = 1;
}

const char* const kUsage =
    "Usage: quorrel_server [--port N] [--bots N] [--state DIR] [--name NAME] [--list HOST:PORT]\n"
    "                      [--records [postgresql://...]]\n"
    "Hosts Quorrel races: players join it by HOST:PORT. It plays every player's\n"
    "run itself from their inputs, and judges the wins by its own runs.\n"
    "  --port N    the UDP port to race on (else QUORREL_PORT, else 25565)\n"
    "  --bots N    N players of its own (0 to 31), played by the autopilot, in\n"
    "              every round a person races\n"
    "  --state DIR the folder of its key (server_key), made at the first start;\n"
    "              $STATE_DIRECTORY when systemd sets it, else DIR, else the\n"
    "              data folder ($XDG_DATA_HOME/quorrel, ~/.local/share/quorrel)\n"
    "  --name NAME what games looking for races see it as (1 to 20 printable\n"
    "              ASCII characters; else the machine's host name)\n"
    "  --list HOST:PORT  registers with that list of servers (quorrel_list),\n"
    "              and keeps its entry alive while it runs\n"
    "  --records   keeps records too, on TCP port N: runs replayed and ranked, a\n"
    "              board per seed; in records.sqlite in the state folder, or\n"
    "              with a postgresql:// URL in that database, which several\n"
    "              servers may share\n"
    "  --help      this text\n"
    "  --version   the program and the race protocol it speaks\n"
    "With QUORREL_SEED=N in the environment every round is of seed N (0 to 4294967295).\n"
    "It reads the level's models (pyramid.obj, tower.obj) from the game's data\n"
    "folder (QUORREL_DATA, else the installed one, else the build tree's).\n"
    "Stop it with Ctrl+C (SIGINT) or SIGTERM.\n";

bool parsePort(const std::string& text, unsigned short& port)
{
    // Digits alone and at most five of them, so the conversion below can neither throw nor accept
    // a sign. "65536" gets through here and is refused by the range check, with the caller's port
    // left as it was.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text);
    if (value < 1 || value > 65535)
        return false;
    port = static_cast<unsigned short>(value);
    return true;
}

bool parseSeed(const std::string& text, uint32_t& seed)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Ten digits can reach 9999999999, more than 32 bits hold, so the range is checked in a wider
    // type before the cast. Otherwise "4294967296" would turn into seed 0.
    const unsigned long long value = std::stoull(text);
    if (value > 0xffffffffull)
        return false;
    seed = static_cast<uint32_t>(value);
    return true;
}

// The machine's host name as a server's name: what a listing may show.
std::string hostName()
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the last zero stays in place even if a long
    // name is cut without a terminator.
    if (gethostname(name, sizeof name - 1) != 0)
        return "QUORREL";
    const std::string shown = race::finding::listable(name, race::finding::kMaxServerName);
    // A name that is empty or only spaces after filtering would show as nothing in a listing, so
    // it falls back to the fixed one.
    return shown.find_first_not_of(' ') == std::string::npos ? "QUORREL" : shown;
}

// The list's name looked up away from the race's loop, again every
// kLookAgain seconds while it is not found.
class ListLookup {
public:
    static constexpr double kLookAgain = 60.0;
    explicit ListLookup(std::string host) : host(std::move(host)) {}
    // The address once found (None before), saying once that it was not.
    sf::IpAddress poll(double now)
    {
        // A valid future means that a lookup is under way, so there is at most one at a time.
        // nextTry begins at 0, which lets the first poll start one at once.
        if (!pending.valid()) {
            if (now < nextTry)
                return sf::IpAddress::None;
            // The lookup can block for seconds, so it gets a thread of its own. The name is copied
            // into the lambda, and the thread does not touch this object.
            pending = std::async(std::launch::async, [name = host] { return sf::IpAddress(name); });
        }
        // A wait of zero only asks whether the answer is there, so the race's loop is not held up.
        if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return sf::IpAddress::None;
        // get() empties the future, which is what allows a later poll to start another lookup.
        // After a failure at 5 s the next one starts at 65 s or soon after.
        const sf::IpAddress found = pending.get();
        if (found == sf::IpAddress::None) {
            if (!failSaid)
                std::cout << "Cannot find the list \"" << host << "\": trying again every "
                          << static_cast<int>(kLookAgain) << " s" << std::endl;
            failSaid = true;
            nextTry = now + kLookAgain;
        }
        return found;
    }

private:
    std::string host;
    // A future from std::async waits for its thread when it is destroyed, so ending the program
    // during a lookup lasts until that lookup returns.
    std::future<sf::IpAddress> pending;
    double nextTry = 0.0;
    bool failSaid = false;
};

// A password typed in the URL is hidden from ps and /proc at once: the
// argument is written over with its masked form (what is printed too).
void hidePassword(char* argument)
{
    const std::string masked = records::maskedConninfo(argument);
    const size_t length = std::strlen(argument);
    // Text that masking leaves unchanged has nothing to hide and is not written to.
    if (masked == argument)
        return;
    // Writing stays within the argument's own bytes: a longer masked form is cut, and after a
    // shorter one the rest is zeroed so that no tail of the old text remains. With 40 characters
    // masked to 35, 35 are copied and 5 cleared.
    const size_t n = std::min(length, masked.size());
    std::memcpy(argument, masked.data(), n);
    std::memset(argument + n, 0, length - n);
}

std::string counted(long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Exits with 2 for an argument or environment value it cannot use, with 1 when something needed at
// start-up fails, and with 0 after a requested stop.
int main(int argc, char** argv)
{
    unsigned short port = PeerLink::kDefaultPort;
    // The flag wins over the environment: with --port given, QUORREL_PORT is not even read, so a
    // bad value there does no harm.
    bool portGiven = false;
    int bots = 0;
    std::string stateFlag;
    bool keepRecords = false;
    std::string recordsDatabase;  // a PostgreSQL URL; empty: SQLite in the state folder
    std::string name = hostName();
    std::string listHost;
    // Stays 0 without --list, and is tested further down to decide whether a list is looked up at
    // all.
    unsigned short listPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "quorrel_server " << programVersion() << ", race protocol " << static_cast<int>(race::kVersion)
                      << "\n"
                      << "build " << buildId() << "\n"
                      << licenceText() << std::flush;
            return 0;
        }
        if (arg == "--port") {
            if (i + 1 >= argc || !parsePort(argv[i + 1], port)) {
                std::cerr << "--port needs a port from 1 to 65535" << (i + 1 < argc ? std::string(", not \"") + argv[i + 1] + "\"" : "")
                          << std::endl;
                return 2;
            }
            portGiven = true;
            ++i;
            continue;
        }
        if (arg == "--state") {
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
                std::cerr << "--state needs a folder" << std::endl;
                return 2;
            }
            stateFlag = argv[++i];
            continue;
        }
        if (arg == "--records") {
            keepRecords = true;
            // The URL is optional, so the next argument is taken as one unless it begins with two
            // dashes. "--records --bots 3" leaves the database empty, which means SQLite, and
            // --bots is read as an option of its own.
            if (i + 1 < argc && std::string(argv[i + 1]).compare(0, 2, "--") != 0) {
                if (!records::isPostgresUrl(argv[i + 1])) {
                    std::cerr << "--records takes nothing (SQLite in the state folder) or a postgresql:// URL, not \""
                              << records::maskedConninfo(argv[i + 1]) << "\"" << std::endl;
                    return 2;
                }
                // The full URL has to be copied before hidePassword overwrites the argument, or
                // the database would be opened with the masked text.
                recordsDatabase = argv[++i];
                hidePassword(argv[i]);
            }
            continue;
        }
        if (arg == "--bots") {
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            // The length and digit tests stand before std::stoi, which would throw on other text;
            // || stops at the first that is true.
            if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) > race::kMaxNumber - 1) {
                std::cerr << "--bots needs a number from 0 to " << race::kMaxNumber - 1 << std::endl;
                return 2;
            }
            bots = std::stoi(value);
            ++i;
            continue;
        }
        if (arg == "--name") {
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            // The name must pass through the listing's filter unchanged. One that would be altered
            // is refused here, while the machine's host name is quietly altered.
            if (value.empty() || value.size() > race::finding::kMaxServerName ||
                race::finding::listable(value, race::finding::kMaxServerName) != value ||
                value.find_first_not_of(' ') == std::string::npos) {
                std::cerr << "--name needs 1 to " << race::finding::kMaxServerName
                          << " printable ASCII characters, not only spaces" << std::endl;
                return 2;
            }
            name = value;
            ++i;
            continue;
        }
        if (arg == "--list") {
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            std::string why;
            if (!race::parseHostPort(value, listHost, listPort, why)) {
                std::cerr << "--list needs HOST:PORT" << (value.empty() ? std::string() : ", not \"" + value + "\"") << std::endl;
                return 2;
            }
            ++i;
            continue;
        }
        std::cerr << "Unknown argument \"" << arg << "\": see quorrel_server --help" << std::endl;
        return 2;
    }
    if (!portGiven)
        if (const char* text = std::getenv("QUORREL_PORT")) {
            // A variable that is set but empty is refused like any other bad port and does not
            // count as unset.
            if (!parsePort(text, port)) {
                std::cerr << "QUORREL_PORT \"" << text << "\" is not a port from 1 to 65535" << std::endl;
                return 2;
            }
        }

    // Optional, because 0 is a valid seed and cannot stand for "none given".
    std::optional<uint32_t> seed;
    if (const char* text = std::getenv("QUORREL_SEED")) {
        uint32_t value = 0;
        if (!parseSeed(text, value)) {
            std::cerr << "QUORREL_SEED \"" << text << "\" is not a whole number from 0 to 4294967295" << std::endl;
            return 2;
        }
        seed = value;
    }

    // The level's models, where the game reads them: the server plays the
    // same levels, so it needs the same files.
    const DataPlaces places = defaultDataPlaces();
    // The models are opened below by their names within the data folder, so entering it comes
    // first.
    if (!enterDataDirectory(places))
        return 1;
    const SceneryFiles models;
    for (const std::string& file : {models.pyramid, models.tower})
        if (!std::ifstream(file)) {
            // Without them its levels would not be the games' levels.
            std::cerr << "quorrel_server: cannot read " << file << " in " << chooseDataDirectory(places)
                      << ": the server plays the levels and needs their models (package quorrel-data)" << std::endl;
            return 1;
        }

    // Its key: the same at every start, so that players who met it know it
    // again (and one that changed is refused by them).
    std::string stateFolder = stateFlag.empty() ? dataFolder() : stateFlag;
    // A STATE_DIRECTORY that is set and not empty replaces even a folder given with --state.
    if (const char* systemd = std::getenv("STATE_DIRECTORY"); systemd && *systemd) {
        stateFolder = systemd;
        // "/var/lib/a:/var/lib/b" becomes "/var/lib/a"; without a colon, find gives npos and the
        // whole text is kept.
        stateFolder = stateFolder.substr(0, stateFolder.find(':'));  // the first of several
    }
    if (stateFolder.empty()) {
        std::cerr << "quorrel_server: no folder for its key: give --state DIR (or set HOME)" << std::endl;
        return 1;
    }
    const std::string keyPath = stateFolder + "/server_key";
    bool made = false;
    std::string why;
    // Sets `made` when the key is new, which decides the wording of the line printed once the
    // server is racing.
    const std::optional<net::Identity> identity = loadOrMakeIdentity(keyPath, made, why);
    if (!identity) {
        std::cerr << "quorrel_server: cannot use the key " << keyPath << ": " << why << std::endl;
        return 1;
    }

    // From here on a signal no longer kills the process. One that comes during the rest of the
    // start-up lets it finish, after which the loop is skipped and the shutdown runs as usual.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    PeerLink link;
    // The link gets a copy it can share, while the local identity goes on to serve the records and
    // the fingerprint.
    link.identity = std::make_shared<net::Identity>(*identity);
    link.bind(port);
    // The port is read back from the socket, and the printed line and the records use this number,
    // not the one asked for. 0 covers both a missing socket and one that is not bound.
    const unsigned short bound = link.socket ? link.socket->getLocalPort() : 0;
    if (bound == 0) {
        std::cerr << "No UDP port could be bound" << std::endl;
        return 1;
    }
    std::random_device random;
    // random_device gives 32 bits a call, so two draws fill the 64: 1 and then 2 would make
    // 0x0000000100000002. The host and the beacon are given the same number.
    const uint64_t session = (static_cast<uint64_t>(random()) << 32) | random();
    race::Host host(link, session);
    host.build = buildId();
    // The time is 0.0 because the clock that the loop passes to the host also starts from zero.
    host.addBots(bots, 0.0);
    if (seed)  // one level for every round: replays, and tests that need a level they know
        host.rounds.nextSeed = [level = *seed] { return level; };
    // The race's lines and the records' come from two threads: a line at a time.
    std::mutex printing;
    // Holds the mutex by reference, so whatever keeps a copy of this function must not use it
    // after `printing` is gone.
    const auto say = [&printing](const std::string& line) {
        std::lock_guard<std::mutex> lock(printing);
        std::cout << line << std::endl;
    };
    host.say = say;
    // Declared after the mutex and `say`, so it is destroyed before them, on the early return
    // below as well.
    std::unique_ptr<records::RecordsService> recordsService;
    if (keepRecords) {
        records::StorePlace place;
        place.postgres = recordsDatabase;
        if (recordsDatabase.empty())
            place.sqlitePath = stateFolder + "/records.sqlite";
        recordsService = std::make_unique<records::RecordsService>(*identity, place, buildId());
        // Set before start(), so that the first line from the service's thread already has
        // somewhere to go.
        recordsService->say = say;
        // Given the UDP port in use, so players need one number for both. A failure ends the
        // program: it does not go on racing without the records that were asked for.
        if (!recordsService->start(bound, why)) {
            std::cerr << "quorrel_server: cannot keep records in " << place.shown() << ": " << why << std::endl;
            return 1;
        }
        say("Records on TCP port " + std::to_string(recordsService->port()) + " (" + place.shown() + ")");
    }
    say("Racing on port " + std::to_string(bound));
    say(std::string(made ? "Made the key " : "Key ") + net::fingerprint(identity->publicKey()) + " (" + keyPath + ")");

    // Found by games on its network, and listed: from the race's own port.
    // Its listing carries its key's fingerprint, so that a game joining from
    // a list pins the right key.
    const std::string fingerprint = net::fingerprint(identity->publicKey());
    // Lives outside the loop because the two callbacks below capture it by reference and read the
    // time of the current pass from it.
    double now = 0.0;
    race::finding::Beacon beacon(race::finding::HostKind::Server, session,
                                 [&link](const race::finding::Bytes& bytes, const sf::IpAddress& to, unsigned short p) {
                                     if (link.socket)
                                         link.socket->send(bytes.data(), bytes.size(), to, p);
                                 });
    // Built anew at each call, so the player count and phase are those of that moment, while the
    // name and fingerprint stay fixed for the run.
    beacon.listing = [&] {
        race::finding::Listing l;
        l.players = static_cast<int>(host.players().size());
        l.phase = race::finding::phaseOf(host.roundInfo(now), host.rounds.underWay());
        l.name = name;
        l.fingerprint = fingerprint;
        return l;
    };
    // Datagrams that the link hands on here go to the beacon, so finding needs no socket of its
    // own.
    link.other = [&](const uint8_t* data, size_t size, const sf::IpAddress& from, unsigned short p) {
        beacon.receive(data, size, from, p, now);
    };
    std::optional<ListLookup> listLookup;
    if (listPort != 0)
        listLookup.emplace(listHost);

    const auto start = std::chrono::steady_clock::now();
    while (!stopRequested) {
        // Set before the updates, since callbacks that run during them use this value.
        now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        host.update(now);
        if (listLookup) {
            const sf::IpAddress found = listLookup->poll(now);
            if (found != sf::IpAddress::None) {
                beacon.listAt(found, listPort);
                // Once the address is known the lookup is dropped, so the list's name is not
                // resolved again during this run. Polling on would start a new lookup at once.
                listLookup.reset();
            }
        }
        beacon.update(now);
        sf::sleep(sf::milliseconds(10));  // the server's pace: a tick is 50 ms, this is well inside it
    }
    // The callback refers to the beacon, which is declared after the link and so destroyed before
    // it. Clearing it keeps the link from calling into an object that is gone.
    link.other = nullptr;
    if (recordsService) {
        // Stopped before its counts are read. The closing line further down is printed without the
        // lock, so the service has to be stopped by then.
        recordsService->stop();
        const auto& c = recordsService->counts();
        say("records: " + counted(c.kept, "run kept", "runs kept") + ", " +
            counted(c.slower, "not faster", "not faster") + ", " + counted(c.refused, "refused", "refused") + "; " +
            counted(c.answered, "question", "questions") + " answered");
    }
    // Those the link refused (not sealed in a session, or failing its
    // checks) and those the host did alike.
    std::cout << counted(host.dropped + link.refusedDatagrams, "packet failed the checks and was dropped", "packets failed the checks and were dropped")
              << "; " << counted(host.late, "came late or was replaced", "came late or were replaced") << std::endl;
    return 0;
}

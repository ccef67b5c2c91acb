// SPDX-License-Identifier: GPL-3.0-or-later
// The list of race servers, for finding races over the internet: servers
// register with it (quorrel_server --list), games ask it (their server_list
// setting) and show what it holds beside the races on their own network.
// No window, sound or GL; it runs until told to stop (SIGINT or SIGTERM).
// With --show it asks another list instead, prints what it holds and ends.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <SFML/System/Sleep.hpp>

#include "core/version.h"
#include "race/finding/listservice.h"
#include "race/finding/scanner.h"
#include "race/protocol.h"

namespace {

using namespace race::finding;

// Arguments are read from left to right, and the first that asks for help, the version or another
// list's contents ends the run there. Otherwise the collected port and limits build a service that
// owns the registry, and a loop feeds it the seconds since the start. The signal handler and that
// loop share one flag, so a stop takes effect between two passes and the closing totals are still
// printed. Asking another list runs a loop of its own on a scanner, with the same clock helper.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    // A signal may arrive in the middle of any statement, so the handler does no more than set a
    // flag of the type the language allows for this. Printing and closing are left to main.
    stopRequested = 1;
}

const char* const kUsage =
    "Usage: quorrel_list [--port N] [--entries N]\n"
    "       quorrel_list --show HOST:PORT\n"
    "Keeps a list of Quorrel race servers: servers register with it\n"
    "(quorrel_server --list HOST:PORT) and keep their entries alive, games ask\n"
    "it (their server_list setting). A server is listed only once it has\n"
    "answered a challenge at the address it registers from; an entry goes\n"
    "when its heartbeats stop.\n"
    "  --port N        the UDP port to listen on (else 25564)\n"
    "  --entries N     at most N servers listed (1 to 1000000; else 10000)\n"
    "  --show HOST:PORT  prints the servers that list holds, one a line, and ends\n"
    "  --help          this text\n"
    "  --version       the program and the protocol it speaks\n"
    "Stop it with Ctrl+C (SIGINT) or SIGTERM.\n";

bool parseNumber(const std::string& text, unsigned long most, unsigned long& value)
{
    // Length and digits are checked before the conversion: std::stoul throws on text without a
    // number and would accept a sign. Seven characters are enough for the largest limit asked for,
    // 1000000.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoul(text);
    // The value has been written even when it is out of range, so callers use it only after true.
    // With 65535 as the most, "70000" sets 70000 and returns false.
    return value >= 1 && value <= most;
}

std::string counted(long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Asks a list for its pages, the way a game does, and prints each entry as
// its server answered, or as listed when it did not.
int show(const std::string& where)
{
    std::string host, why;
    unsigned short port = 0;
    if (!race::parseHostPort(where, host, port, why)) {
        std::cerr << "--show needs HOST:PORT, not \"" << where << "\"" << std::endl;
        return 2;
    }
    // Building the address from a name looks it up, and this call waits for the answer.
    const sf::IpAddress address(host);
    if (address == sf::IpAddress::None) {
        std::cerr << "Cannot find the list \"" << host << "\"" << std::endl;
        return 1;
    }
    Scanner scanner({});
    scanner.askList(address, port);
    const auto start = std::chrono::steady_clock::now();
    // Negative while the list is still being asked, then the time at which that ended. If the
    // state changes at 0.4 s, the loop goes on until 1.4 s. Nothing else bounds the loop, so it
    // depends on the scanner leaving Asking.
    double doneAt = -1.0;
    // The pages, then a second for the servers' own answers.
    while (doneAt < 0.0 || seconds(start) < doneAt + 1.0) {
        scanner.update(seconds(start));
        if (doneAt < 0.0 && scanner.listState() != Scanner::ListState::Asking)
            doneAt = seconds(start);
        // Without this pause the loop would keep a processor core busy while it waits for answers.
        sf::sleep(sf::milliseconds(10));
    }
    if (scanner.listState() == Scanner::ListState::Silent) {
        std::cerr << "The list " << where << " does not answer" << std::endl;
        return 1;
    }
    for (const Scanner::Host& h : scanner.hosts()) {
        std::cout << h.address.toString() << ":" << h.port << " " << h.listing.players << "/" << h.listing.most << " "
                  << phaseText(h.listing.phase) << " ";
        // A negative ping marks a server that gave no answer. Otherwise the half added before the
        // cast rounds to the nearest millisecond: 0.0236 s becomes 24.1 and prints as 24 ms.
        if (h.ping >= 0.0)
            std::cout << static_cast<long>(h.ping * 1000.0 + 0.5) << " ms";
        else
            std::cout << "silent";
        std::cout << " \"" << h.listing.name << "\"";
        if (!h.listing.fingerprint.empty())
            std::cout << " " << h.listing.fingerprint;
        std::cout << "\n";
    }
    std::cout << counted(static_cast<long>(scanner.listTotal()), "server", "servers") << " listed" << std::endl;
    return 0;
}

}  // namespace

// Exits with 2 for arguments it cannot use, with 1 when the port cannot be had, and with 0 after a
// requested stop.
int main(int argc, char** argv)
{
    unsigned short port = kListPort;
    Registry::Limits limits;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A missing value reads as empty text, which parseNumber refuses, so an option at the end
        // of the line needs no check of its own.
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "quorrel_list " << programVersion() << ", finding protocol " << static_cast<int>(kVersion)
                      << "\n"
                      << licenceText() << std::flush;
            return 0;
        }
        if (arg == "--show") {
            if (i + 1 >= argc) {
                std::cerr << "--show needs HOST:PORT" << std::endl;
                return 2;
            }
            // Whatever follows the address is not read, while a bad argument before it has already
            // ended the program.
            return show(value);
        }
        unsigned long number = 0;
        if (arg == "--port") {
            if (!parseNumber(value, 65535, number)) {
                std::cerr << "--port needs a port from 1 to 65535" << (value.empty() ? std::string() : ", not \"" + value + "\"")
                          << std::endl;
                return 2;
            }
            port = static_cast<unsigned short>(number);
            ++i;
            continue;
        }
        if (arg == "--entries") {
            if (!parseNumber(value, 1000000, number)) {
                std::cerr << "--entries needs a number from 1 to 1000000" << std::endl;
                return 2;
            }
            limits.maxEntries = number;
            ++i;
            continue;
        }
        std::cerr << "Unknown argument \"" << arg << "\": see quorrel_list --help" << std::endl;
        return 2;
    }

    // The limits are handed over here, so the arguments must have been read completely first.
    ListService service(port, limits);
    if (!service.bound()) {
        std::cerr << "Cannot listen on UDP port " << port << std::endl;
        return 1;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::cout << "Listing on port " << service.localPort << std::endl;

    // A reference to the service's own registry, so the counters read below are current ones.
    const Registry& r = service.registry;
    const auto start = std::chrono::steady_clock::now();
    double lastSaid = 0.0;
    long newSaid = 0, goneSaid = 0;
    while (!stopRequested) {
        const double now = seconds(start);
        // The wait comes only after a pass that returned 0, so while there is work the passes
        // follow each other without a pause.
        if (service.update(now) == 0)
            service.wait(0.1);
        // A line a minute at most, when the list changed: never one a server.
        if (now - lastSaid >= 60.0) {
            // Moved on even when nothing is said. After a quiet check at 60 s, a change at 61 s is
            // reported at about 120 s.
            lastSaid = now;
            if (r.listedNew != newSaid || r.expired != goneSaid) {
                std::cout << counted(static_cast<long>(r.size()), "server", "servers") << " listed ("
                          << r.listedNew - newSaid << " new, " << r.expired - goneSaid << " gone)" << std::endl;
                // The counters run from the start, so the line shows differences: 12 listed so far
                // with 9 already said prints "3 new".
                newSaid = r.listedNew;
                goneSaid = r.expired;
            }
        }
    }
    std::cout << counted(static_cast<long>(r.size()), "server", "servers") << " listed; "
              << counted(r.queries, "query", "queries") << " answered in " << counted(r.pagesSent, "page", "pages")
              << "; " << counted(r.challenged, "challenge", "challenges") << " sent; "
              << r.refusedRate + r.refusedFull + r.strangersRefused << " refused" << std::endl;
    return 0;
}

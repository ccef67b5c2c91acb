// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/commandline.h"

#include <ostream>

#include "core/buildid.h"

// Answers the questions that need no window, with plain text. answerInfoRequest compares a sole
// argument with the known words and streams the string built by usageText or versionText; its
// result tells the caller whether the command line has been dealt with. The text functions only
// return strings, so the stream is the caller's choice and nothing is kept between calls.
std::string usageText()
{
    return "Usage: quorrel [--help | --version]\n"
           "A first-person 3D climbing game: START builds a random level; climb above\n"
           "height 60 to win. Needs an X display and OpenGL 3.3.\n"
           "\n"
           "  --help       this text\n"
           "  --version    the version and the build's id\n"
           "  two or more arguments of any kind: check OpenGL errors on every frame\n"
           "\n"
           "Environment (all optional):\n"
           "  QUORREL_SEED=N          build every level from seed N (0 to 4294967295)\n"
           "  QUORREL_START=1         press START once the title is drawn\n"
           "  QUORREL_AUTOPILOT=1     the game plays itself after START\n"
           "  QUORREL_TRACE=1         print the player's position and view every second, every\n"
           "                          jump, and while racing where each other player is drawn\n"
           "  QUORREL_FRAMES=N        end after N frames and print the frame times\n"
           "  QUORREL_PORT=N          race on UDP port N (1 to 65535) instead of 25565\n"
           "  QUORREL_PEER=HOST:PORT  race, and join the race hosted there\n"
           "  QUORREL_LIST=HOST:PORT  SERVERS asks this list of servers (over server_list)\n"
           "  QUORREL_RECORDS=HOST:PORT  RECORDS asks this records server, and wins go\n"
           "                          to it (over records_server)\n"
           "  QUORREL_DATA=DIR        read the game's data files from DIR instead of its own\n"
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/quorrel/settings.ini\n"
           "(~/.config/quorrel/settings.ini).\n";
}

std::string versionText()
{
    return "quorrel " + programVersion() + "\nbuild " + buildId() + "\n" + licenceText();
}

bool answerInfoRequest(int argc, const char* const* argv, std::ostream& out)
{
    // argc counts the program's name, so 2 means exactly one argument: "quorrel --help" goes on,
    // while "quorrel" (1) and "quorrel --help x" (3) return here, before argv[1] is read.
    if (argc != 2)
        return false;
    const std::string arg = argv[1];
    if (arg == "--help")
        out << usageText();
    else if (arg == "--version")
        out << versionText();
    else
        return false;
    // The caller is about to end the program, so the answer leaves the stream's buffer here.
    out.flush();
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/commandline.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/buildid.h"

namespace {

struct InfoCase {
    std::vector<const char*> args;  // after the program's name
    const char* answerStartsWith;   // nullptr: the command line is the game's
};

// --help and --version are answered only alone: with any other argument the
// command line keeps its old meaning (two or more switch on the GL checks), and
// a near miss is not taken for either.
TEST(CommandLine, AnswersOnlyALoneHelpOrVersion)
{
    const std::string version = "quorrel " + programVersion() + "\n";
    const std::vector<InfoCase> cases = {
        {{"--help"}, "Usage: quorrel"},
        {{"--version"}, version.c_str()},
        {{}, nullptr},
        {{"--help", "--version"}, nullptr},
        {{"--version", "x"}, nullptr},
        {{"x", "--help"}, nullptr},
        {{"-h"}, nullptr},
        {{"help"}, nullptr},
        {{"--versions"}, nullptr},
        {{"--HELP"}, nullptr},
        {{""}, nullptr},
    };
    for (const InfoCase& c : cases) {
        std::vector<const char*> argv = {"quorrel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::ostringstream out;
        const bool answered = answerInfoRequest(static_cast<int>(argv.size()), argv.data(), out);
        std::string label;
        for (const char* a : c.args)
            label += std::string(" '") + a + "'";
        if (c.answerStartsWith) {
            EXPECT_TRUE(answered) << label;
            EXPECT_EQ(out.str().rfind(c.answerStartsWith, 0), 0u) << label << " gave: " << out.str();
        } else {
            EXPECT_FALSE(answered) << label;
            EXPECT_EQ(out.str(), "") << label;
        }
    }
}

}  // namespace

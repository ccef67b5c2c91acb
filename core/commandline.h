// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The questions a shell or a package manager asks of the game without a
// display: "--help" and "--version", each only as the sole argument. Any other
// command line stays the game's own (two or more arguments switch on the
// OpenGL checks), so a single unknown word still just starts the game.
#include <iosfwd>
#include <string>

// The usage listing: the arguments and the QUORREL_* environment variables.
std::string usageText();

// "quorrel VERSION", then the build's id on a line of its own.
std::string versionText();

// When the command line is exactly "--help" or "--version", writes the answer
// to out and returns true: the caller ends with status 0 before any window.
bool answerInfoRequest(int argc, const char* const* argv, std::ostream& out);

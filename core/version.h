// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The release and the licence, as every program's --version says them. Free of
// the game's libraries, so the race server links it too.
#include <string>

// The release, as the project names it: "0.2" (CMake's project version).
std::string programVersion();

// The licence lines that close every --version.
std::string licenceText();

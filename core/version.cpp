// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/version.h"

#include "buildinfo.h"  // generated at configuration

// Supplies fixed texts: the release from the generated build header, and the licence notice, whose
// last line ends in a newline like the others.
std::string programVersion()
{
    return QUORREL_VERSION;
}

std::string licenceText()
{
    return "Copyright 2026-2027 The Quorrel developers.\n"
           "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/userdirs.h"

#include <cstdlib>

// Builds the data folder's path from the environment; a relative XDG_DATA_HOME counts as unset,
// and nothing is created.
std::string dataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return std::string(data) + "/quorrel";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.local/share/quorrel";
    return "";
}

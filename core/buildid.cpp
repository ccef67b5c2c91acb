// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/buildid.h"

#include <LinearMath/btScalar.h>

#include "buildinfo.h"  // generated at configuration

std::string buildId()
{
    // The library loaded, not the headers compiled against: a newer Bullet
    // installed under the same build steps differently.
    const int bullet = btGetVersion();
    return std::string(QUORREL_BUILD_ID) + " bullet-" + std::to_string(bullet / 100) + "." +
           std::to_string(bullet % 100);
}

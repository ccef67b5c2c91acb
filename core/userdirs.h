// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's own folder for what the game keeps (records, screenshots).
#include <string>

// $XDG_DATA_HOME/quorrel (~/.local/share/quorrel when unset), or empty when
// neither it nor HOME names a folder.
std::string dataFolder();

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's own key pair: what signs the ghosts the game keeps, and what
// makes a ghost the player's (signed by it). Kept in the data folder as
// "player_key", as a host keeps its key (net/keyfiles.h: mode 0600, written
// atomically), made at the first start.
#include <string>

#include "net/securechannel.h"

// $XDG_DATA_HOME/quorrel/player_key, or empty without a data folder.
std::string playerKeyPath();
// The key at playerKeyPath(), made there when missing; read once for each
// path. Null, said once in one line, when there is no data folder or the
// file cannot be used: then no ghost is kept, nor any the player's.
const net::Identity* playerIdentity();

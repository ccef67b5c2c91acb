// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ghost signed by its player: Ed25519 by the player's key over every byte
// of the file before its signature line (game/files/ghostfile.h), so that the
// name, the key, who ran it (a person or the autopilot), the build and every
// step are the player's word.
#include <string>

#include "game/files/ghostfile.h"
#include "net/securechannel.h"

// Makes the ghost format 3 and signs it: sets its player key and signature
// (its player name and autopilot mark as they are).
void signGhost(Ghost& ghost, const net::Identity& player);
// Format 3, a key present, and its signature valid for it; false with why.
bool ghostSignatureHolds(const Ghost& ghost, std::string& why);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ghost signed by its player: Ed25519 by the player's key over every byte
// of the file before its signature line (game/files/ghostfile.h), so that the
// name, the key, who ran it (a person or the autopilot), the build and every
// step are the player's word. The check, ghostSignatureHolds, needs no key
// pair and is the files' own (game/files/ghostproof.h).
#include "game/files/ghostproof.h"
#include "net/securechannel.h"

// Makes the ghost format 3 and signs it: sets its player key and signature
// (its player name and autopilot mark as they are).
void signGhost(Ghost& ghost, const net::Identity& player);

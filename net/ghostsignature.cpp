// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/ghostsignature.h"

void signGhost(Ghost& ghost, const net::Identity& player)
{
    // Format and player key are set before the text is built, so that the signature covers them.
    ghost.format = 3;
    ghost.playerKey = player.publicKey();
    ghost.signature.reset();
    const std::string text = ghostSignedText(ghost);
    ghost.signature = player.sign(net::Bytes(text.begin(), text.end()));
}

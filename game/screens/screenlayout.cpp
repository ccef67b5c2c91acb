// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/screens/screenlayout.h"

#include "core/game.h"
#include "gui/widgets/centred.h"

void centreScreen(GameState& screen)
{
    auto* centre = new GCentred(kScreenDesignWidth, kScreenDesignHeight);
    for (unsigned layer = 3; layer < GameState::kLayers; ++layer)
        for (GElement* e : screen.elements[layer])
            centre->add(e);
    screen.addElement(centre, 3, true);
}

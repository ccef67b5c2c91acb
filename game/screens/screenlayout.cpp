// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/screens/screenlayout.h"

#include "core/game.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/centred.h"

namespace {

GButton* findButton(GElement* e, const ButtonHook* hook, int id)
{
    if (auto* button = dynamic_cast<GButton*>(e); button && button->hook == hook && button->id == id)
        return button;
    for (GElement* child : e->children)
        if (GButton* found = findButton(child, hook, id))
            return found;
    return nullptr;
}

}  // namespace

void centreScreen(GameState& screen)
{
    auto* centre = new GCentred(kScreenDesignWidth, kScreenDesignHeight);
    for (unsigned layer = 3; layer < GameState::kLayers; ++layer)
        for (GElement* e : screen.elements[layer])
            centre->add(e);
    screen.addElement(centre, 3, true);
}

void focusButton(GameState& screen, int id)
{
    for (const auto& layer : screen.elements)
        for (GElement* e : layer)
            if (GButton* button = findButton(e, &screen, id)) {
                gHandler.setKeyboardFocus(button);
                return;
            }
}

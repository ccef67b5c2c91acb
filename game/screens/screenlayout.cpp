// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/screens/screenlayout.h"

#include "core/game.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/centred.h"
#include "gui/widgets/text.h"

namespace {

// Searches depth first and tests an element before its children, so the first match in tree order
// wins. The hook is compared as well as the id because ids are only distinct within one screen: 0
// is BACK on the servers and EXIT on the title.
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
    // The box joins the screen only after the loop; added earlier it would sit in layer 3 and be
    // handed to itself.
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
                // The first match ends the search. If no button has the id, the focus stays where
                // it was.
                gHandler.setKeyboardFocus(button);
                return;
            }
}

GText* caption(const std::string& text, float x, float y, float scale, const glm::vec4& colour)
{
    auto* t = new GText(0);
    t->setText(text);
    t->scale = scale;
    t->position = glm::vec3(x, y, 0.0f);
    t->color = colour;
    return t;
}

void layListRow(GButton& row, glm::vec2 at, glm::vec2 size, GameState& screen, int id,
                const std::array<float, 4>& columns, float textY, RowCells& cells)
{
    row.position = glm::vec3(at, 0.0f);
    row.width = size.x;
    row.height = size.y;
    row.relX = row.relY = row.relWidth = row.relHeight = kNotLaidOut;
    row.hook = &screen;
    row.id = id;
    auto* highlight = new GMouseOver;
    highlight->relWidth = highlight->relHeight = 1.0f;
    // One unit in on each side: a row of 600 by 24 gets a highlight of 598 by 22.
    highlight->position.x = highlight->position.y = 1.0f;
    highlight->offsetWidth = highlight->offsetHeight = -2.0f;
    // Adopted before the captions, since the servers screen reaches the highlight as the row's
    // children[0] and casts it.
    row.adoptChild(highlight);
    for (size_t c = 0; c < cells.size(); ++c) {
        cells[c] = caption("", columns[c], textY, 2.0f, glm::vec4(1));
        row.adoptChild(cells[c]);
    }
    highlight->notify(kNotifyLayout, &row);
    row.visible = false;
}

std::string rowCellsText(const RowCells& cells)
{
    std::string text;
    for (const GText* cell : cells) {
        // Tests the text so far, not the cell: an empty first cell leaves no leading separator,
        // while an empty later one still adds its own.
        if (!text.empty())
            text += " | ";
        text += cell->getText();
    }
    return text;
}

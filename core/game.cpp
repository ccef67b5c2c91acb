// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/game.h"

#include "gui/handler.h"

Game* gGame = nullptr;

Game::Game()
{
    gGame = this;
}

Game::~Game()
{
    if (gGame == this)
        gGame = nullptr;
}

void Game::setState(GameState* next)
{
    if (state)
        state->leave();
    // Assigned before enter runs, so currentState already gives the new screen there.
    state = next;
    if (next)
        next->enter();
}

void Game::update()
{
    if (state)
        state->update(*this);
    for (GameState* s : unregisterQueue)
        gHandler.unregisterHook(s ? static_cast<InputHook*>(s) : nullptr);
    unregisterQueue.clear();
    // Swap first: a destructor may retire further screens.
    std::list<GameState*> doomed;
    doomed.swap(retired);
    for (GameState* s : doomed)
        delete s;
}

GameState::~GameState()
{
    for (auto& list : elements) {
        // Unlink before deleting, so the element's own clean-up never sees a stale list.
        while (!list.empty()) {
            GElement* e = list.front();
            list.pop_front();
            delete e;
        }
    }
}

void GameState::update(Game&) {}

void GameState::enter()
{
    active = true;
    for (unsigned i = 0; i < kLayers; ++i)
        for (GElement* e : elements[i])
            gHandler.layerElements[i].push_back(e);
    // A screen that comes back (a paused level after the options) may do so
    // before the hooks it left went: it takes them anew, once, and keeps them.
    if (gGame)
        gGame->unregisterQueue.remove(this);
    gHandler.unregisterHook(this);
    gHandler.keyHooks.push_back(this);
    gHandler.mouseHooks.push_back(this);
    gHandler.broadcast(kNotifyLayout);
}

void GameState::leave()
{
    active = false;
    // The screen's own lists stay intact, so a later enter shows the same elements again.
    for (auto& list : elements)
        for (GElement* e : list)
            gHandler.unregisterElement(e);
    if (gGame)
        gGame->unregisterQueue.push_back(this);
}

void GameState::addElement(GElement* e, unsigned layer, bool showNow)
{
    if (layer >= kLayers)
        return;
    elements[layer].push_back(e);
    // Otherwise the element waits in the screen's list until the next enter.
    if (active && showNow)
        gHandler.layerElements[layer].push_back(e);
}

void GameState::removeElement(GElement* e)
{
    for (auto& list : elements)
        list.remove(e);
}

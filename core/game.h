// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game object and the screen base class. Screens switch from inside input
// callbacks, while the handler walks its hook lists, so hook removal and
// destruction of replaced screens wait for the next Game::update.
#include <list>

#include "gui/element.h"

class GameState;

class Game {
public:
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    virtual ~Game();

    void setState(GameState* next);
    void update();
    GameState* currentState() const { return state; }

    bool running = true;
    float dt = 1.0f / 60.0f;
    std::list<GameState*> retired;          // destroyed after the next update
    std::list<GameState*> unregisterQueue;  // leave the hook lists after the next update

private:
    GameState* state = nullptr;
};

extern Game* gGame;

class GameState : public virtual InputHook, public virtual ButtonHook {
public:
    static constexpr unsigned kLayers = 5;

    GameState() = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;
    ~GameState() override;  // destroys every element it owns

    virtual void update(Game& game);
    virtual void enter();
    virtual void leave();

    // Takes ownership of e in the given layer; a layer above 4 leaves it with the caller.
    void addElement(GElement* e, unsigned layer, bool showNow);
    // Gives up ownership: e leaves the lists but stays registered and alive.
    void removeElement(GElement* e);

    std::list<GElement*> elements[kLayers];
    bool active = false;
};

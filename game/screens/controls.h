// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CONTROLS screen: one row per action with the key bound to it. A click
// on a key (or Enter on it) waits for the next key press, which binds it (a
// key another action had swaps with it); Escape cancels the wait. RESET
// gives every action its default key; BACK (or Escape) returns to the
// options. Keys change at once and are written when the screen is left.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/game.h"
#include "game/input/bindings.h"

class GButton;
class GText;

class GameControls : public GameState {
public:
    static constexpr int kBackId = 0;
    static constexpr int kResetId = 1;
    static constexpr int kFirstKeyId = 10;  // plus the action's place in kActions

    GameControls();
    ~GameControls() override;

    void keyPressed(int key) override;
    void buttonPressed(int id, GButton* sender) override;
    void update(Game& game) override;

    // The action whose key is awaited, if any.
    std::optional<Action> waitingFor() const { return waiting; }
    // What an action's key box says.
    std::string shown(Action a) const;
    // An action's key box, where it is clicked.
    GButton* box(Action a) const { return boxes[static_cast<size_t>(a)]; }

    // Handed on to the options BACK returns to (see GameOptions::returnTo).
    std::unique_ptr<GameState> returnTo;

private:
    // Holds the keyboard while a key is awaited, so that the press that
    // binds (F11, say) does nothing else.
    class KeyCatcher : public InputHook {
    public:
        explicit KeyCatcher(GameControls& screen) : screen(screen) {}
        void keyPressed(int key) override { screen.caught(key); }

    private:
        GameControls& screen;
    };

    void caught(int key);
    void wait(Action a);
    void stopWaiting();
    void showKeys();
    void back();

    std::array<GButton*, kActionCount> boxes{};
    std::array<GText*, kActionCount> labels{};
    KeyCatcher catcher{*this};
    std::optional<Action> waiting;
    Bindings onEntry;  // written only when the screen leaves them changed
    // Escape takes effect in the next update: the options made during the
    // key's walk over the hooks would hear the same Escape and leave too.
    bool backRequested = false;
};

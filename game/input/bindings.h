// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the player does with the keyboard, and the key each action is bound
// to: the settings file's key_* lines and the CONTROLS screen choose them;
// no two actions ever share a key.
#include <array>
#include <optional>

enum class Action { Forward, Back, Left, Right, Jump, Map, Restart, Screenshot, FrameFigures, Fullscreen, Pause };
constexpr int kActionCount = 11;

// Every action, in the order the file and the CONTROLS screen list them.
extern const std::array<Action, kActionCount> kActions;

// The key code (sf::Keyboard::Key) of each action, indexed by the action.
using Bindings = std::array<int, kActionCount>;

// W S A D, Space, M, R, F12, F3, F11, P.
int defaultKey(Action a);
Bindings defaultBindings();
// "key_forward": the action's line in the settings file.
const char* actionSetting(Action a);
// "FORWARD", "FRAME FIGURES": the action as the CONTROLS screen names it.
const char* actionCaption(Action a);
// The action whose default key this is (W is Forward's whatever it is bound to).
std::optional<Action> actionWithDefaultKey(int key);

// The action bound to a key in b, if any.
std::optional<Action> actionOf(const Bindings& b, int key);
// Binds a to key in b; an action that had the key takes a's old one, so the
// keys stay distinct.
void bindSwapping(Bindings& b, Action a, int key);

// The same in the settings in use (gSettings.keys): where the keyboard's
// presses and held keys are read as actions.
int boundKey(Action a);
std::optional<Action> boundAction(int key);

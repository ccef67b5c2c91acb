// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keys an action can be bound to, by name: SFML's key codes and names
// ("W", "Space", "LShift", "Num0", "F11"). Escape is none of them: it cancels.
#include <optional>
#include <string>
#include <vector>

// The name a key is written with, or empty for a key no action can have.
std::string keyName(int key);
// The key of a name in any case ("space", "SPACE"); the digits alone name
// the number row ("0" is Num0). Nothing for a name of no bindable key.
std::optional<int> keyFromName(const std::string& name);
bool bindableKey(int key);
// Every bindable key, in the order of their codes.
const std::vector<int>& bindableKeys();

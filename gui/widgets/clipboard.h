// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system clipboard as plain 8-bit text (ISO 8859-1), through SFML. Bytes
// the clipboard cannot carry, and characters beyond 8 bits, are dropped.
#include <string>

class SClipboard {
public:
    virtual ~SClipboard() = default;
    std::string getClipboardText();
    // Prints "Setting clipboard to: " and the text, then the text alone.
    void setClipboardText(std::string text);
};

extern SClipboard gClipboard;

// While the left Control key and X, C or V are held.
bool isCutShortcut();
bool isCopyShortcut();
bool isPasteShortcut();

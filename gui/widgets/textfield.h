// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-line text entry edited at its end while it has the keyboard focus:
// keys through a UK key table, Backspace, left Control + V pastes and left
// Control + C copies through the system clipboard. The text is drawn at the
// options screen's label size, centred in the height; the end that does not
// fit is the one kept in view. The focused field shows a caret after the text,
// and the keyboard focus on a field gives it the keyboard.
#include <functional>

#include "gui/widgets/form.h"
#include "gui/widgets/text.h"

class GTextField : public GForm {
public:
    // A pasted text is cut to its first line, to the characters the font
    // draws, and so that the whole text stays within this many bytes.
    static constexpr size_t kMaxLength = 256;

    GTextField();  // a key hook from now on, shown or not
    ~GTextField() override;

    void keyPressed(int key) override;
    // Held, Backspace keeps deleting and a letter keeps typing, as in any text box.
    void keyRepeated(int key) override { keyPressed(key); }
    void draw(GHandler& h) override;
    void drawShape(GHandler& h) override;
    void clicked(GHandler& h, bool right, bool pressed) override;
    bool takesClicks() const override { return true; }
    bool focusable() const override { return true; }
    void focusChanged(GHandler& h, bool hasFocus) override;

    float textScale = 2.0f;
    glm::vec4 caretColor{1.0f};

    GText label;
    // Whether a modifier (left Control 37, left Shift 38) is held; the
    // held, as the handler's key events tell, unless a test replaces it.
    std::function<bool(int key)> modifierHeld;
    // Called after every edit (for example to keep only digits).
    std::function<void(GTextField&)> changed;

private:
    // The label as drawn: placed in the box, and cut to the tail that fits.
    void layOutShown(GText& shown) const;
    void drawCaret(GHandler& h, const GText& shown);
};

// The character of a key on a UK keyboard, or 0.
char keyToChar(int key, bool shift);

#pragma once
// A one-line text entry edited at its end while it has the keyboard focus:
// keys through a UK key table, Backspace, left Control + V pastes and left
// Control + C copies through the system clipboard.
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

    GText label;
    // Whether a modifier (left Control 37, left Shift 38) is held; the
    // keyboard's state unless a test replaces it.
    std::function<bool(int key)> modifierHeld;
    // Called after every edit (for example to keep only digits).
    std::function<void(GTextField&)> changed;
};

// The character of a key on a UK keyboard, or 0.
char keyToChar(int key, bool shift);

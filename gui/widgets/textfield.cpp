#include "gui/widgets/textfield.h"

#include <SFML/Window/Keyboard.hpp>

#include "gui/handler.h"
#include "gui/widgets/clipboard.h"

namespace {

constexpr int kKeyC = 2, kKeyV = 21, kKeyLControl = 37, kKeyLShift = 38, kKeyBackSpace = 59;

// The first line of a pasted text, in characters the font draws.
std::string pasteable(const std::string& text, size_t room)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n' || c == '\r' || out.size() >= room)
            break;
        if (c >= 32 && c <= 126)
            out.push_back(c);
    }
    return out;
}

}  // namespace

char keyToChar(int key, bool shift)
{
    if (key >= 0 && key <= 25)
        return static_cast<char>((shift ? 'A' : 'a') + key);
    static const char digits[] = "0123456789";
    static const char shifted[] = {')', '!', '"', static_cast<char>(0xA3), '$', '%', '^', '&', '*', '('};
    if (key >= 26 && key <= 35)
        return shift ? shifted[key - 26] : digits[key - 26];
    switch (key) {
    case 48:  // a host and its port are written HOST:PORT
        return shift ? ':' : ';';
    case 56:
        return shift ? '_' : '-';
    case 49:
        return shift ? 0 : ',';
    case 50:
        return shift ? 0 : '.';
    case 57:
        return ' ';
    default:
        return 0;
    }
}

GTextField::GTextField() : label(0)
{
    modifierHeld = [](int key) { return sf::Keyboard::isKeyPressed(static_cast<sf::Keyboard::Key>(key)); };
    gHandler.keyHooks.push_back(this);
}

GTextField::~GTextField()
{
    if (GHandler::alive() && gHandler.getFocusedTextField() == this)
        gHandler.setFocusedTextField(nullptr);
}

void GTextField::clicked(GHandler& h, bool, bool pressed)
{
    if (pressed)
        h.setFocusedTextField(this);
}

void GTextField::keyPressed(int key)
{
    if (gHandler.getFocusedTextField() != this)
        return;
    std::string text = label.getText();
    if (modifierHeld(kKeyLControl) && (key == kKeyV || key == kKeyC)) {
        // The shortcut is the whole key press: no v or c is typed as well.
        if (key == kKeyV) {
            text += pasteable(gClipboard.getClipboardText(), kMaxLength - std::min(kMaxLength, text.size()));
            label.setText(text);
        } else {
            gClipboard.setClipboardText(text);
        }
    } else if (key == kKeyBackSpace) {
        if (!text.empty()) {
            text.pop_back();
            label.setText(text);
        }
    } else {
        const char c = keyToChar(key, modifierHeld(kKeyLShift));
        if (c != 0 && text.size() < kMaxLength)
            text.push_back(c);
        label.setText(text);
    }
    if (changed)
        changed(*this);
}

void GTextField::drawShape(GHandler& h)
{
    GForm::drawShape(h);
    h.translate(position.x, position.y, 0.0f);
    label.drawShape(h);
    h.translate(-position.x, -position.y, 0.0f);
}

void GTextField::draw(GHandler& h)
{
    GForm::draw(h);
    h.translate(position.x, position.y, 0.0f);
    label.draw(h);
    h.translate(-position.x, -position.y, 0.0f);
}

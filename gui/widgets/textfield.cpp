// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/textfield.h"


#include "gui/handler.h"
#include "gui/widgets/clipboard.h"

namespace {

constexpr float kTextMargin = 6.0f, kCaretWidth = 2.0f;
// Key numbers as keyToChar has them: letters count up from a = 0, so C is 2 and V is 21.
constexpr int kKeyC = 2, kKeyV = 21, kKeyLControl = 37, kKeyLShift = 38, kKeyBackSpace = 59;

// The first line of a pasted text, in characters the font draws.
std::string pasteable(const std::string& text, size_t room)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n' || c == '\r' || out.size() >= room)
            break;
        // Other bytes are skipped and take no room: a tab between a and b gives "ab". A line break
        // ends the text instead, so a paste that starts with one adds nothing.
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
    // The digit keys follow the letters: key 28 is index 2 in both tables, '2' plain and '"' with
    // Shift.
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
    modifierHeld = [](int key) { return gHandler.keyDown(key); };
    gHandler.keyHooks.push_back(this);
}

GTextField::~GTextField()
{
    // A field may outlive the handler, so the handler is asked first whether it is still there.
    // Another field's focus is left alone.
    if (GHandler::alive() && gHandler.getFocusedTextField() == this)
        gHandler.setFocusedTextField(nullptr);
}

void GTextField::clicked(GHandler& h, bool, bool pressed)
{
    if (pressed) {
        h.setKeyboardFocus(this);
        h.setFocusedTextField(this);
    }
}

void GTextField::focusChanged(GHandler& h, bool hasFocus)
{
    if (hasFocus)
        h.setFocusedTextField(this);
    else if (h.getFocusedTextField() == this)
        h.setFocusedTextField(nullptr);
}

void GTextField::keyPressed(int key)
{
    // Each field is a key hook whether focused or not; without this test one key press would type
    // into all of them.
    if (gHandler.getFocusedTextField() != this)
        return;
    std::string text = label.getText();
    if (modifierHeld(kKeyLControl) && (key == kKeyV || key == kKeyC)) {
        // The shortcut is the whole key press: no v or c is typed as well.
        if (key == kKeyV) {
            // The inner min keeps the unsigned subtraction from wrapping: 250 bytes leave room for
            // 6, and a label already set to 300 leaves 0, not a huge number.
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
    // Reached by every key the focused field hears, also a copy or a key without a character, so
    // the callback may find the text unchanged.
    if (changed)
        changed(*this);
}

void GTextField::layOutShown(GText& shown) const
{
    shown.fontTexture = label.fontTexture;
    shown.font = label.font;
    shown.color = label.color;
    shown.scale = textScale;
    // Relative to the box, whose corner the callers have translated to. A height of 40 at scale 2
    // puts the 16 high line at 12.
    shown.position = glm::vec3(kTextMargin, (height - 8.0f * textScale) / 2.0f, 0.0f);
    std::string text = label.getText();
    // Room for the caret too; the end being typed is the part worth seeing.
    const float room = width - 2.0f * kTextMargin - kCaretWidth;
    shown.setText(text);
    shown.layoutGlyphs(false);
    // Only the shown copy loses characters, from the front; the label keeps the whole text. The
    // test for empty ends the loop in a box too narrow for its margins, where room is negative and
    // no width would fit.
    while (shown.width > room && !text.empty()) {
        text.erase(0, 1);
        shown.setText(text);
        shown.layoutGlyphs(false);
    }
}

void GTextField::drawCaret(GHandler& h, const GText& shown)
{
    // Needs the width from the last layout of shown, so it comes after layOutShown, within the
    // same translation.
    const float x = shown.position.x + shown.width, y = shown.position.y;
    const float top = y + 8.0f * textScale;
    h.setDrawColor(caretColor.r, caretColor.g, caretColor.b, caretColor.a);
    h.setTexCoord(-1.0f, -1.0f);
    const float corners[6][2] = {{x, y}, {x + kCaretWidth, y}, {x, top}, {x, top}, {x + kCaretWidth, y}, {x + kCaretWidth, top}};
    for (const auto& c : corners)
        h.addVertex(c[0], c[1], 0.0f);
}

void GTextField::drawShape(GHandler& h)
{
    GForm::drawShape(h);
    h.translate(position.x, position.y, 0.0f);
    GText shown(label.fontTexture);
    layOutShown(shown);
    shown.drawShape(h);
    h.translate(-position.x, -position.y, 0.0f);
}

void GTextField::draw(GHandler& h)
{
    GForm::draw(h);
    h.translate(position.x, position.y, 0.0f);
    GText shown(label.fontTexture);
    layOutShown(shown);
    shown.draw(h);
    if (h.getFocusedTextField() == this)
        drawCaret(h, shown);
    h.translate(-position.x, -position.y, 0.0f);
}

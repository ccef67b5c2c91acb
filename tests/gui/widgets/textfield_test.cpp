// SPDX-License-Identifier: GPL-3.0-or-later
// The text field's editing and the system clipboard under the (virtual) X server.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "gui/handler.h"
#include "gui/widgets/clipboard.h"
#include "gui/widgets/textfield.h"
#include "support/gl_context.h"

namespace {

constexpr int kA = 0, kB = 1, kC = 2, kV = 21, kComma = 49, kPeriod = 50, kSpace = 57, kBackSpace = 59,
              kLControl = 37, kLShift = 38, kRShift = 42, kNum3 = 29, kLeft = 71, kReturn = 58, kTab = 60,
              kNumpad1 = 76;

class TextField : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        field.modifierHeld = [this](int key) { return held.count(key) > 0; };
    }
    void TearDown() override
    {
        gHandler.setFocusedTextField(nullptr);
        RendererTest::TearDown();
    }
    // Types keys with the given modifiers held.
    void type(std::initializer_list<int> keys, std::set<int> modifiers = {})
    {
        held = modifiers;
        for (int k : keys)
            field.keyPressed(k);
        held.clear();
    }
    GTextField field;
    std::set<int> held;
};

}  // namespace

TEST_F(TextField, EditingCases)
{
    // Keys reach only the focused field, though every field is a key hook.
    type({kA});
    EXPECT_EQ(field.label.getText(), "");
    field.clicked(gHandler, true, false);  // a release gives no focus
    type({kA});
    EXPECT_EQ(field.label.getText(), "");
    field.clicked(gHandler, true, true);  // a press of either button does
    EXPECT_EQ(gHandler.getFocusedTextField(), &field);

    struct Case {
        const char* name;
        std::initializer_list<int> keys;
        std::set<int> modifiers;
        const char* expected;
    };
    const Case cases[] = {
        {"letters", {kA, kB}, {}, "ab"},
        {"left Shift makes capitals", {kA}, {kLShift}, "abA"},
        {"right Shift does not count", {kB}, {kRShift}, "abAb"},
        {"Shift+3 is the pound byte", {kNum3}, {kLShift}, "abAb\xA3"},
        {"Shift+Comma and Shift+Period append nothing", {kComma, kPeriod}, {kLShift}, "abAb\xA3"},
        {"comma and period", {kComma, kPeriod}, {}, "abAb\xA3,."},
        {"keys without a character", {kLeft, kReturn, kTab, kNumpad1}, {}, "abAb\xA3,."},
        {"Backspace takes the last", {kBackSpace, kBackSpace}, {}, "abAb\xA3"},
        {"a typed space vanishes", {kSpace, kA}, {}, "abAb\xA3""a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(c.keys, c.modifiers);
        EXPECT_EQ(field.label.getText(), c.expected);
    }
    for (int i = 0; i < 10; ++i)
        type({kBackSpace});
    EXPECT_EQ(field.label.getText(), "");  // Backspace on empty changes nothing

    // A second field that was pressed takes the focus away.
    GTextField other;
    other.clicked(gHandler, false, true);
    type({kB});
    EXPECT_EQ(field.label.getText(), "");
}

TEST_F(TextField, ClipboardRoundTripAndHostilePastes)
{
    field.clicked(gHandler, false, true);
    type({kA, kB, kC, kA, kB});
    testing::internal::CaptureStdout();
    type({kC}, {kLControl});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Setting clipboard to: abcab\nabcab\n");
    EXPECT_EQ(field.label.getText(), "abcab");  // the shortcut types no c
    EXPECT_EQ(gClipboard.getClipboardText(), "abcab");

    type({kV}, {kLControl});
    EXPECT_EQ(field.label.getText(), "abcababcab");  // and no v

    // A paste keeps inner spaces (each run collapsed), stops at the line's end.
    gClipboard.setClipboardText("x  y\nsecond line");
    type({kBackSpace, kBackSpace, kBackSpace, kBackSpace, kBackSpace, kBackSpace, kBackSpace, kBackSpace,
          kBackSpace, kBackSpace});
    type({kV}, {kLControl});
    EXPECT_EQ(field.label.getText(), "x y");

    // A megabyte, and binary bytes: cut to what the font draws and to the length cap.
    std::string huge(1 << 20, 'q');
    gClipboard.setClipboardText(huge);
    type({kV}, {kLControl});
    EXPECT_LE(field.label.getText().size(), GTextField::kMaxLength);
    // Every byte but the line ends, then the same with a line end inside: what
    // the font draws is kept in order, the rest dropped, and the paste stops
    // at the line end.
    std::string binary, drawn;
    for (int i = 1; i < 256; ++i) {
        if (i == '\n' || i == '\r')
            continue;
        binary.push_back(static_cast<char>(i));
        if (i >= 33 && i <= 126)  // a space is a word break, gone at the start
            drawn.push_back(static_cast<char>(i));
    }
    const auto clear = [this] {
        while (!field.label.getText().empty())
            type({kBackSpace});
    };
    clear();
    gClipboard.setClipboardText(binary);
    type({kV}, {kLControl});
    EXPECT_EQ(field.label.getText(), drawn);
    clear();
    gClipboard.setClipboardText("\x01" "ab\x7f" "c\nd");
    type({kV}, {kLControl});
    EXPECT_EQ(field.label.getText(), "abc");
}

// Shift is read from the key events in the order they came, not from the
// keyboard when the game gets round to them: on a busy machine the real Shift
// is often up again by then (the X server here never holds it at all), and a
// typed colon became a semicolon, which an address field then dropped.
TEST_F(TextField, ShiftComesFromTheEventsNotTheKeyboardLater)
{
    constexpr int kSemicolon = 48;
    GTextField plain;  // the modifiers a player's keys give
    plain.clicked(gHandler, false, true);
    gHandler.keyEvent(kLShift, true);
    gHandler.keyEvent(kSemicolon, true);
    gHandler.keyEvent(kSemicolon, false);
    gHandler.keyEvent(kLShift, false);
    gHandler.keyEvent(kSemicolon, true);
    gHandler.keyEvent(kSemicolon, false);
    EXPECT_EQ(plain.label.getText(), ":;");
    gHandler.setFocusedTextField(nullptr);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Menus in real frames: one open list at a time, drawn and picked over what
// lies under it; the keyboard focus and its steps; the caret; and the widgets'
// text at the options screen's label size.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/dropdown.h"
#include "gui/widgets/text.h"
#include "gui/widgets/textfield.h"
#include "support/gl_context.h"

namespace {

constexpr int kA = 0, kEnter = 58, kLeft = 71, kRight = 72, kUp = 73, kDown = 74;
const glm::vec4 kBoxColour(0.2f, 0.25f, 0.45f, 1.0f);  // the options screen's drop-downs

class Menus : public RendererTest {
protected:
    void TearDown() override
    {
        gHandler.setUnfolded(nullptr);
        gHandler.setKeyboardFocus(nullptr);
        gHandler.setFocusedTextField(nullptr);
        RendererTest::TearDown();
    }
};

// A press and release at (x, yUp) through colour picking, as a window click comes.
void click(int x, int yUp)
{
    gHandler.mouseButtonEvent(x, 499 - yUp, false, true);
    gHandler.mouseButtonEvent(x, 499 - yUp, false, false);
}

void key(int k)
{
    gHandler.keyEvent(k, true);
    gHandler.keyEvent(k, false);
}

// A drop-down as the options screen makes them: 200 x 22 with its lower left at (x, y).
std::unique_ptr<GDropDown> choice(float x, float y, std::initializer_list<const char*> options,
                                  const char* selected)
{
    auto box = std::make_unique<GDropDown>();
    box->position = glm::vec3(x, y, 0);
    box->width = 200;
    box->height = 22;
    box->color = kBoxColour;
    for (const char* o : options)
        box->addOption(o);
    box->selected = selected;
    return box;
}

std::unique_ptr<GTextField> field(float x, float y, const char* text)
{
    auto f = std::make_unique<GTextField>();
    f->position = glm::vec3(x, y, 0);
    f->width = 200;
    f->height = 22;
    f->color = glm::vec4(0.15f, 0.15f, 0.15f, 1.0f);
    f->label.setText(text);
    return f;
}

struct Presses : ButtonHook {
    void buttonPressed(int id, GButton*) override { ids.push_back(id); }
    std::vector<int> ids;
};

bool ink(const Rgba& p)
{
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// The rows and columns of white text pixels within a rectangle (y up), or an
// empty box (bottom > top) when there are none.
struct InkBox {
    int left = 1 << 20, right = -1, bottom = 1 << 20, top = -1;
};
InkBox inkWithin(int x0, int y0, int x1, int y1)
{
    InkBox b;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (ink(readPixel(x, y))) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.bottom = std::min(b.bottom, y);
                b.top = std::max(b.top, y);
            }
    return b;
}

bool isFocusColour(const Rgba& p)
{
    const glm::vec4 c = gHandler.focusColor * 255.0f;
    return std::abs(p[0] - c.r) <= 1.5f && std::abs(p[1] - c.g) <= 1.5f && std::abs(p[2] - c.b) <= 1.5f;
}

}  // namespace

TEST_F(Menus, OnlyOneListIsOpenAndItCoversWhatLiesUnderIt)
{
    // Added in the order that once let the lower box draw over, and take the
    // presses meant for, the list unfolding onto it.
    auto upper = choice(300, 300, {"A", "B", "C"}, "B");
    auto lower = choice(300, 270, {"X", "Y"}, "X");
    auto side = choice(600, 300, {"P", "Q"}, "P");
    gHandler.layerElements[3] = {upper.get(), lower.get(), side.get()};
    auto open = [&] { return std::vector<bool>{upper->expanded, lower->expanded, side->expanded}; };
    using Open = std::vector<bool>;

    frame();
    click(400, 311);
    EXPECT_EQ(open(), (Open{true, false, false}));
    frame();
    // The list's rows (278-300, 256-278, 234-256) lie over the lower box (270-292): the list is seen there.
    const Rgba boxPixel = readPixel(680, 305);  // the side one, closed
    const Rgba listPixel = readPixel(480, 285);
    EXPECT_GT(listPixel[0], boxPixel[0] + 40) << "the open list is lighter than a closed box";
    EXPECT_TRUE(ink(readPixel(300, 285))) << "a light border on the list's left edge";
    EXPECT_TRUE(ink(readPixel(499, 260))) << "and on its right edge";
    EXPECT_TRUE(ink(readPixel(400, 235))) << "and along its bottom";

    // A press on the row over the lower box picks it, and leaves that box closed.
    click(480, 285);
    EXPECT_EQ(upper->getSelected(), "A");
    EXPECT_EQ(open(), (Open{false, false, false}));

    struct Step {
        const char* what;
        int x, yUp;  // a click there, or a key when x is 0
        int key;
        Open after;
    };
    const Step steps[] = {
        {"click opens the upper", 400, 311, 0, {true, false, false}},
        {"click on the side one folds the upper", 700, 311, 0, {false, false, true}},
        {"click on the upper folds the side one", 400, 311, 0, {true, false, false}},
        {"a press on nothing folds it", 900, 100, 0, {false, false, false}},
        {"click opens the side one", 700, 311, 0, {false, false, true}},
        {"Enter on it (focused by the click) folds it", 0, 0, kEnter, {false, false, false}},
        {"Enter opens it again", 0, 0, kEnter, {false, false, true}},
        {"a click on the lower box opens it and folds the side one", 400, 281, 0, {false, true, false}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        frame();
        if (s.x)
            click(s.x, s.yUp);
        else
            key(s.key);
        EXPECT_EQ(open(), s.after);
    }
    // The keyboard opening one while another is open.
    gHandler.setKeyboardFocus(upper.get());
    key(kEnter);
    EXPECT_EQ(open(), (Open{true, false, false}));
    EXPECT_EQ(gHandler.getUnfolded(), upper.get());
}

TEST_F(Menus, LeftAndRightStepTheValueWithoutOpening)
{
    struct Case {
        const char* selected;
        std::vector<int> keys;
        const char* after;
    };
    const Case cases[] = {
        {"25", {kRight}, "50"},
        {"25", {kLeft}, "0"},
        {"50", {kRight, kRight}, "75"},
        {"75", {kRight}, "75"},  // the last stays
        {"0", {kLeft}, "0"},     // and the first
        {"33", {kRight}, "0"},   // no option: onto the first
        {"33", {kLeft}, "75"},   // or the last
        {"25", {kRight, kLeft, kLeft}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        auto box = choice(300, 300, {"0", "25", "50", "75"}, c.selected);
        gHandler.layerElements[3] = {box.get()};
        for (int k : c.keys)
            key(k);
        EXPECT_EQ(box->getSelected(), c.after);
        EXPECT_FALSE(box->expanded);
    }
}

TEST_F(Menus, OpenListTakesUpDownAndEnterPicksTheMarkedRow)
{
    auto box = choice(300, 300, {"0", "25", "50", "75"}, "25");
    auto below = choice(300, 100, {"X"}, "X");
    gHandler.layerElements[3] = {box.get(), below.get()};
    key(kEnter);
    ASSERT_TRUE(box->expanded);
    EXPECT_EQ(box->markedRow, 2);  // the selection's row
    key(kDown);
    key(kDown);
    key(kDown);  // past the last row: stays there
    EXPECT_EQ(box->markedRow, 4);
    key(kUp);
    EXPECT_EQ(gHandler.keyboardFocus(), box.get()) << "the focus stays while the list is open";
    frame();
    // The marked row (row 3, 234-256) stands apart from the other rows, and
    // its caption reads on it: white on a backing at least 4.5 times darker
    // in luminance (light, plus 0.05 each, as contrast is reckoned for text).
    const Rgba marked = readPixel(480, 245), other = readPixel(480, 223);
    EXPECT_GT(std::abs(marked[0] - other[0]) + std::abs(marked[1] - other[1]) + std::abs(marked[2] - other[2]), 60);
    const InkBox caption = inkWithin(300, 234, 499, 256);
    ASSERT_LE(caption.left, caption.right) << "no caption in the marked row";
    const Rgba text = readPixel(caption.left, caption.bottom);
    const auto luminance = [](const Rgba& p) {
        double l = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i) {
            const double c = p[i] / 255.0;
            l += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return l;
    };
    EXPECT_GE((luminance(text) + 0.05) / (luminance(marked) + 0.05), 4.5)
        << "text " << int(text[0]) << "," << int(text[1]) << "," << int(text[2]) << " on " << int(marked[0]) << ","
        << int(marked[1]) << "," << int(marked[2]);
    key(kEnter);
    EXPECT_EQ(box->getSelected(), "50");
    EXPECT_FALSE(box->expanded);
    key(kDown);
    EXPECT_EQ(gHandler.keyboardFocus(), below.get()) << "folded, Down moves on";
}

TEST_F(Menus, UpDownMoveTheFocusInScreenOrderAndEnterPresses)
{
    Presses hook;
    // Listed out of order: the order on screen (top first) is the one walked.
    std::unique_ptr<GButton> middle(makeButtonAt(250, 300, 500, 25, "M", 1, 1, 1, &hook, 2));
    std::unique_ptr<GButton> bottom(makeButtonAt(250, 250, 500, 25, "B", 1, 1, 1, &hook, 3));
    std::unique_ptr<GButton> top(makeButtonAt(250, 350, 500, 25, "T", 1, 1, 1, &hook, 1));
    gHandler.layerElements[3] = {middle.get(), bottom.get(), top.get()};
    EXPECT_EQ(gHandler.focusOrder(), (std::vector<GElement*>{top.get(), middle.get(), bottom.get()}));
    EXPECT_EQ(gHandler.keyboardFocus(), top.get()) << "the focus starts on the top one";

    struct Step {
        std::vector<int> keys;
        std::vector<int> pressed;
    };
    const Step steps[] = {
        {{kEnter}, {1}},
        {{kDown, kEnter}, {2}},
        {{kDown, kDown, kEnter}, {1}},  // wraps from the bottom to the top
        {{kUp, kEnter}, {3}},           // and back
        {{kLeft, kRight}, {}},          // nothing to step on a button
    };
    for (const Step& s : steps) {
        hook.ids.clear();
        for (int k : s.keys)
            key(k);
        EXPECT_EQ(hook.ids, s.pressed);
    }

    // The outline is drawn around the focused button alone.
    frame();
    EXPECT_TRUE(isFocusColour(readPixel(247, 262))) << "left of the bottom one";
    EXPECT_TRUE(isFocusColour(readPixel(500, 278))) << "above it";
    EXPECT_FALSE(isFocusColour(readPixel(247, 362)));
    EXPECT_FALSE(isFocusColour(readPixel(247, 312)));
    EXPECT_EQ(readPixel(248, 262), (Rgba{0, 0, 0, 0})) << "a gap between the outline and the button";

    // A hidden button is skipped; a click moves the focus.
    middle->visible = false;
    key(kDown);  // from the bottom, wrapping past nothing hidden
    EXPECT_EQ(gHandler.keyboardFocus(), top.get());
    key(kDown);
    EXPECT_EQ(gHandler.keyboardFocus(), bottom.get());
    frame();
    click(500, 362);
    EXPECT_EQ(gHandler.keyboardFocus(), top.get());
}

TEST_F(Menus, OneEnterActsOnOneScreenOnly)
{
    // The first screen's button replaces the screen, as the title makes the
    // options screen while the key is still being handled.
    struct Heard : InputHook {
        void keyPressed(int k) override { keys.push_back(k); }
        std::vector<int> keys;
    } newScreenKeys;
    Presses newScreen;
    std::unique_ptr<GButton> next(makeButtonAt(250, 300, 500, 25, "NEXT", 1, 1, 1, &newScreen, 7));
    struct Switcher : ButtonHook {
        void buttonPressed(int, GButton*) override
        {
            ++presses;
            gHandler.layerElements[3] = {replacement};
            gHandler.keyHooks.push_back(listener);
        }
        int presses = 0;
        GElement* replacement = nullptr;
        InputHook* listener = nullptr;
    } switcher;
    switcher.replacement = next.get();
    switcher.listener = &newScreenKeys;
    std::unique_ptr<GButton> first(makeButtonAt(250, 300, 500, 25, "FIRST", 1, 1, 1, &switcher, 1));
    gHandler.layerElements[3] = {first.get()};

    key(kEnter);
    EXPECT_EQ(switcher.presses, 1);
    EXPECT_TRUE(newScreen.ids.empty());
    EXPECT_TRUE(newScreenKeys.keys.empty()) << "the Enter acted; no hook hears it";
    key(kEnter);
    EXPECT_EQ(newScreen.ids, std::vector<int>{7});
    EXPECT_EQ(switcher.presses, 1);
}

TEST_F(Menus, KeysTheFocusDoesNotTakeReachTheHooks)
{
    struct Heard : InputHook {
        void keyPressed(int k) override { keys.push_back(k); }
        std::vector<int> keys;
    } hooks;
    gHandler.keyHooks.push_back(&hooks);
    key(kDown);  // nothing focusable shown: an arrow is the screen's own
    EXPECT_EQ(hooks.keys, std::vector<int>{kDown});

    Presses presses;
    std::unique_ptr<GButton> button(makeButtonAt(250, 350, 500, 25, "B", 1, 1, 1, &presses, 1));
    auto name = field(300, 300, "");
    name->modifierHeld = [](int) { return false; };
    gHandler.layerElements[3] = {button.get(), name.get()};
    hooks.keys.clear();
    key(kA);  // no field has the keyboard yet
    EXPECT_EQ(name->label.getText(), "");
    key(kDown);
    EXPECT_EQ(gHandler.getFocusedTextField(), name.get()) << "the focus gives the field the keyboard";
    key(kA);
    key(kLeft);   // a field takes no step: the key goes on to the hooks
    key(kEnter);  // and so does Enter
    EXPECT_EQ(name->label.getText(), "a");
    EXPECT_EQ(hooks.keys, (std::vector<int>{kA, kA, kLeft, kEnter}));
    EXPECT_TRUE(presses.ids.empty());
    key(kUp);
    EXPECT_EQ(gHandler.keyboardFocus(), button.get());
    EXPECT_EQ(gHandler.getFocusedTextField(), nullptr) << "leaving, the field gives the keyboard up";
    key(kA);
    EXPECT_EQ(name->label.getText(), "a");

    // With key navigation off, every key is the hooks' own.
    gHandler.keyNavigation = false;
    hooks.keys.clear();
    key(kDown);
    key(kEnter);
    gHandler.keyNavigation = true;
    EXPECT_EQ(hooks.keys, (std::vector<int>{kDown, kEnter}));
    EXPECT_EQ(gHandler.keyboardFocus(), button.get());
    EXPECT_TRUE(presses.ids.empty());

    // A click on the field focuses it too.
    frame();
    click(400, 311);
    EXPECT_EQ(gHandler.keyboardFocus(), name.get());
    EXPECT_EQ(gHandler.getFocusedTextField(), name.get());
}

TEST_F(Menus, CaretShowsInTheFocusedFieldOnly)
{
    for (const char* text : {"", "AB12"}) {
        SCOPED_TRACE(text);
        auto one = field(100, 300, text);
        auto two = field(500, 300, text);
        gHandler.layerElements[3] = {one.get(), two.get()};
        gHandler.setKeyboardFocus(one.get());
        frame();
        // The caret is a bar of the text's height: a column with 16 ink pixels.
        auto tallestColumn = [](int x0) {
            int best = 0;
            for (int x = x0; x < x0 + 200; ++x) {
                int n = 0;
                for (int y = 300; y < 322; ++y)
                    n += ink(readPixel(x, y)) ? 1 : 0;
                best = std::max(best, n);
            }
            return best;
        };
        EXPECT_EQ(tallestColumn(100), 16);
        EXPECT_LT(tallestColumn(500), 16);
        const InkBox a = inkWithin(100, 300, 299, 321), b = inkWithin(500, 300, 699, 321);
        EXPECT_GE(a.right - 100, b.right - 500 + 2) << "the bar lies after the text";
    }
}

TEST_F(Menus, ValuesAreDrawnAtLabelSizeCentredInTheirBoxes)
{
    // The options screen's label, scale 2, as the reference for the ink's height.
    GText label(0);
    label.setText("OFF");
    label.scale = 2;
    label.position = glm::vec3(100, 100, 0);
    auto closed = choice(300, 300, {"ON", "OFF"}, "OFF");
    auto open = choice(600, 300, {"ON", "OFF", "X"}, "ON");
    open->expanded = true;
    auto text = field(300, 200, "OFF");
    gHandler.layerElements[3] = {&label, closed.get(), open.get(), text.get()};
    frame();
    const InkBox reference = inkWithin(90, 90, 200, 130);
    ASSERT_GT(reference.top, reference.bottom);

    struct Case {
        const char* what;
        int x, y;  // the box's lower left; 200 x 22
    };
    const Case cases[] = {
        {"drop-down value", 300, 300},
        {"open list's row 2", 600, 256},
        {"text field", 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const InkBox b = inkWithin(c.x + 3, c.y, c.x + 196, c.y + 21);
        ASSERT_GT(b.top, b.bottom);
        EXPECT_EQ(b.top - b.bottom, reference.top - reference.bottom) << "as tall as the label";
        EXPECT_EQ(b.right - b.left, reference.right - reference.left) << "and as wide";
        const int above = c.y + 21 - b.top, below = b.bottom - c.y;
        EXPECT_LE(std::abs(above - below), 2) << "centred: " << above << " above, " << below << " below";
        EXPECT_GE(b.left - c.x, 3) << "a small left margin";
        EXPECT_LE(b.left - c.x, 10);
    }
}

TEST_F(Menus, ALongTextShowsItsEndInsideTheField)
{
    auto peer = field(300, 300, "");
    peer->label.setText("host.example.org:27960");
    gHandler.layerElements[3] = {peer.get()};
    gHandler.setKeyboardFocus(peer.get());
    frame();
    const InkBox inside = inkWithin(300, 300, 499, 321);
    ASSERT_GT(inside.top, inside.bottom);
    EXPECT_LE(inside.right, 497) << "the caret and the text end inside the box";
    EXPECT_GE(inside.right, 480) << "the end being typed is in view";
    EXPECT_GE(inside.left, 303) << "nothing runs out on the left either";
    const InkBox outside = inkWithin(500, 300, 800, 321);
    EXPECT_LT(outside.top, outside.bottom) << "no ink right of the box";
    EXPECT_EQ(peer->label.getText(), "host.example.org:27960") << "only the picture is cut";
}

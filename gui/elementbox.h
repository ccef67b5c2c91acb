// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an element tree covers: the boxes its visible elements draw, placed
// in the frame of the tree's top.
#include <functional>
#include <optional>

#include "gui/element.h"

// Calls visit with every visible element of the tree under top (top too)
// that draws something of its own, and its box in the frame top's own
// position is given in. An element hidden hides its children too.
void forEachDrawnBox(const GElement& top, const std::function<void(const GElement&, const GBox&)>& visit);

// The smallest box around all of them; none when nothing is drawn.
std::optional<GBox> treeBox(const GElement& top);

// The smallest box around both.
GBox unite(const GBox& a, const GBox& b);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A minimal drawable for renderer tests: an axis-aligned quad, flat or showing
// one texture-array layer, that records the clicks it receives.
#include <vector>

#include "gui/handler.h"

struct Click {
    bool right, pressed;
    int x, y;
};

struct TestQuad : GElement {
    TestQuad(float x, float y, float w, float h, glm::vec4 c)
    {
        position = glm::vec3(x, y, 0.0f);
        width = w;
        height = h;
        color = c;
    }

    void draw(GHandler& h) override
    {
        h.setDrawColor(color.r, color.g, color.b, color.a);
        drawShape(h);
    }

    void drawShape(GHandler& h) override
    {
        if (slot >= 0)
            h.bindTextureArray(slot);
        else
            h.setTexCoord(-1.0f, -1.0f);
        // Each row is x, y, u, v. For a quad at (10, 20) of 30 x 40, the last row gives the vertex
        // (40, 60) with u, v = 1, 1.
        const float corners[6][4] = {{0, 0, 0, 0}, {width, 0, 1, 0}, {0, height, 0, 1},
                                     {0, height, 0, 1}, {width, 0, 1, 0}, {width, height, 1, 1}};
        for (const auto& c : corners) {
            if (slot >= 0)
                h.setTexCoord(c[2], c[3], static_cast<float>(layer));
            h.addVertex(position.x + c[0], position.y + c[1], 0.0f);
        }
    }

    bool takesClicks() const override { return true; }
    void clickedAt(GHandler&, bool right, bool pressed, int x, int y) override
    {
        clicks.push_back({right, pressed, x, y});
    }

    int slot = -1;
    int layer = 0;
    std::vector<Click> clicks;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/frameoverlay.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <SFML/Window/Keyboard.hpp>

#include "gui/handler.h"

GFrameOverlay::GFrameOverlay() : GText(0)
{
    visible = false;
    pickable = 0;
    scale = 2.0f;
    color = glm::vec4(1.0f, 1.0f, 0.3f, 1.0f);
    backing = kDarkBacking;  // yellow figures over the sunlit yellow terrain
    gHandler.keyHooks.push_back(this);
}

GFrameOverlay::~GFrameOverlay() = default;

void GFrameOverlay::keyPressed(int key)
{
    if (key == (toggleKey ? toggleKey() : sf::Keyboard::F3))
        visible = !visible;
}

void GFrameOverlay::recordFrame(double workMs, double realMs, bool stepped)
{
    lastSecond.push_back({workMs, realMs, stepped});
    realInWindow += realMs;
    // Drops the oldest frame only while the rest still cover a second: 600, 500 and 600 ms total
    // 1700, so the first goes and 1100 stays.
    while (lastSecond.size() > 1 && realInWindow - lastSecond.front().realMs >= 1000.0) {
        realInWindow -= lastSecond.front().realMs;
        lastSecond.pop_front();
    }
}

void GFrameOverlay::draw(GHandler& h)
{
    // The figures are made only when shown: hidden, the overlay costs a deque push a frame.
    std::vector<double> work;
    int steps = 0;
    for (const Sample& s : lastSecond) {
        work.push_back(s.workMs);
        steps += s.stepped ? 1 : 0;
    }
    double median = 0.0;
    if (!work.empty()) {
        std::nth_element(work.begin(), work.begin() + static_cast<long>(work.size() / 2), work.end());
        median = work[work.size() / 2];
    }
    const double seconds = realInWindow / 1000.0;
    const double fps = seconds > 0.0 ? static_cast<double>(lastSecond.size()) / seconds : 0.0;
    const double speed = seconds > 0.0 ? 100.0 * (steps / 60.0) / seconds : 0.0;
    char figures[128];
    std::snprintf(figures, sizeof figures, "FRAME %.1f MS  FPS %.0f  SPEED %.0f %%  TRIANGLES %ld", median, fps,
                  speed, h.trianglesLastFrame);

    const SceneQualityInUse quality = h.sceneInUse();
    char antialiasing[16] = "OFF";
    if (quality.samples > 1)
        std::snprintf(antialiasing, sizeof antialiasing, "%dX", quality.samples);
    const bool automatic = scaleIsAuto && scaleIsAuto();
    char scene[64];
    std::snprintf(scene, sizeof scene, "3D SCALE %s%d %%  ANTIALIASING %s", automatic ? "AUTO " : "",
                  quality.scalePercent, antialiasing);
    // One text of two lines, on one backing.
    setText(std::string(figures) + "\n" + scene);
    layoutGlyphs(false);
    // The bottom left corner of what the window shows of the layer: the HUD
    // keeps to the top, the centre and the right.
    const float bottom = h.drawingLayer >= 0 ? h.layers[h.drawingLayer].origin.y : 0.0f;
    position = glm::vec3(kLeft, bottom + kBottom + backingMargin * drawnScale() + depth, 0.0f);
    GText::draw(h);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/frameoverlay.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <SFML/Window/Keyboard.hpp>

#include "gui/handler.h"

GFrameOverlay::GFrameOverlay() : GText(0)
{
    visible = false;
    pickable = 0;
    scale = 2.0f;
    color = glm::vec4(1.0f, 1.0f, 0.3f, 1.0f);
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
    char line[128];
    std::snprintf(line, sizeof line, "FRAME %.1f MS  FPS %.0f  SPEED %.0f %%  TRIANGLES %ld", median, fps, speed,
                  h.trianglesLastFrame);
    setText(line);
    position = glm::vec3(8.0f, h.height - 24.0f, 0.0f);
    GText::draw(h);

    const SceneQualityInUse quality = h.sceneInUse();
    char antialiasing[16] = "OFF";
    if (quality.samples > 1)
        std::snprintf(antialiasing, sizeof antialiasing, "%dX", quality.samples);
    const bool automatic = scaleIsAuto && scaleIsAuto();
    std::snprintf(line, sizeof line, "3D SCALE %s%d %%  ANTIALIASING %s", automatic ? "AUTO " : "",
                  quality.scalePercent, antialiasing);
    setText(line);
    position.y -= 20.0f;
    GText::draw(h);
}

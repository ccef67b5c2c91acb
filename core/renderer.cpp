// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/renderer.h"

#include <algorithm>
#include <cctype>

#include <SFML/OpenGL.hpp>
#include <SFML/Window/Context.hpp>

// Reads the OpenGL renderer's name through a short-lived context, and matches such a name against
// a list of software rasterisers. An empty name, as a failed probe gives, matches nothing and so
// counts as hardware.
std::string probeRenderer()
{
    sf::Context probe;
    if (!probe.setActive(true))
        return "";
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool isSoftwareRenderer(const std::string& renderer)
{
    std::string lower(renderer);
    // tolower is undefined for negative values, so each byte goes in as unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swr (",
                                 "basic render driver", "gdi generic", "apple software renderer"})
        if (lower.find(software) != std::string::npos)
            return true;
    return false;
}

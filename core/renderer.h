// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which renderer the game's window will draw with, before the window opens:
// its multisampling is fixed when it is made, and on a software rasteriser
// clearing and showing four samples a pixel costs most of a frame.
#include <string>

// GL_RENDERER of a small context of its own, made and let go here (the
// window library's shared context comes up with it, as the window would
// bring it anyway); empty when none could be made.
std::string probeRenderer();

// Whether a GL_RENDERER string names a rasteriser that runs on the
// processor: Mesa's llvmpipe, softpipe and swrast (and a layer over one,
// as zink on lavapipe), OpenSWR, and the system fallbacks of other
// platforms (Microsoft's Basic Render Driver and GDI Generic, Apple's
// Software Renderer).
bool isSoftwareRenderer(const std::string& renderer);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/display.h"

#include <cstdlib>
#include <iostream>

#include <X11/Xlib.h>

// Opens a connection to the X display and closes it at once, only to learn whether that works. On
// failure the message depends on DISPLAY: its value is quoted, or an empty one is reported like a
// missing one.
bool displayReachable()
{
    Display* display = XOpenDisplay(nullptr);
    if (display) {
        XCloseDisplay(display);
        return true;
    }
    const char* name = std::getenv("DISPLAY");
    if (name && *name)
        std::cerr << "Cannot open the X display \"" << name
                  << "\": Quorrel draws in an X window (run it on a desktop, or under xvfb-run)"
                  << std::endl;
    else
        std::cerr << "No X display (DISPLAY is not set): Quorrel draws in an X window"
                     " (run it on a desktop, or under xvfb-run)" << std::endl;
    return false;
}

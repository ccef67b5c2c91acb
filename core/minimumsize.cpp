// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/minimumsize.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool setMinimumSize(sf::Window& window, unsigned width, unsigned height)
{
    // A connection of our own, as the window's is SFML's.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const ::Window handle = window.getSystemHandle();
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) {
        XCloseDisplay(display);
        return false;
    }
    // The hints already there (a position, say) stay as they are.
    long supplied = 0;
    if (!XGetWMNormalHints(display, handle, hints, &supplied))
        hints->flags = 0;
    hints->flags |= PMinSize;
    hints->min_width = static_cast<int>(width);
    hints->min_height = static_cast<int>(height);
    XSetWMNormalHints(display, handle, hints);
    XFree(hints);
    XFlush(display);
    XCloseDisplay(display);
    return true;
}

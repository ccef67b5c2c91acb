// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fullscreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <SFML/Window/VideoMode.hpp>

namespace {

// Whether a running window manager says it offers the fullscreen state.
bool managerOffersFullscreen(Display* display, Atom fullscreen)
{
    // Switches the window into and out of fullscreen over a short-lived X connection of its own.
    // FullscreenSwitch::set asks the window manager when it offers the state, and otherwise moves
    // and resizes the window itself. movedByUs remembers that second way, so leaving fullscreen
    // undoes it by hand even if a manager offers the state by then.
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    // The lookup does not create the atom: if it does not exist, no property can bear that name.
    if (supported == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type,
                                       &format, &count, &after, &data);
    bool offered = false;
    if (got == Success && type == XA_ATOM && format == 32 && data) {
        // Xlib hands back format 32 items as longs, 8 bytes each on 64-bit Linux, so they are read
        // as Atom and not as 32-bit integers.
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !offered; ++i)
            offered = atoms[i] == fullscreen;
    }
    if (data)
        XFree(data);
    return offered;
}

// Asks the window manager to add or remove the fullscreen state.
void requestState(Display* display, ::Window window, Atom fullscreen, bool on)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(fullscreen);
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;  // from an application
    // The event goes to the root window, where the window manager listens with these masks; its
    // window field names the window that is meant.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

}  // namespace

void FullscreenSwitch::set(bool wanted)
{
    // A second set(true) must stop here, or the saved windowed size and position could be
    // overwritten with the fullscreen ones.
    if (wanted == on)
        return;
    on = wanted;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const bool managed = managerOffersFullscreen(display, fullscreen);
    if (managed && !movedByUs) {
        requestState(display, window.getSystemHandle(), fullscreen, on);
    } else if (on) {
        // Saved before the window is moved, for the way back.
        windowedSize = window.getSize();
        windowedPosition = window.getPosition();
        movedByUs = true;
        const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
        window.setPosition(sf::Vector2i(0, 0));
        window.setSize(sf::Vector2u(desktop.width, desktop.height));
    } else {
        movedByUs = false;
        window.setSize(windowedSize);
        window.setPosition(windowedPosition);
    }
    XCloseDisplay(display);
}

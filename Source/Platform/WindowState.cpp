/*
 * Reads and changes a window's maximised state by talking to the X server over a connection opened
 * for each call. The query reads the window's state property; the change is only a request, sent
 * to the root window for the window manager to act on. A query made right after a request may
 * therefore still give the old state. Without a peer or a display, the query answers false and the
 * request does nothing.
 */
#include "Platform/WindowState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
    /** A short-lived connection of our own: JUCE's display is not shared with plain Xlib calls. */
    struct Connection
    {
        Connection() : display (XOpenDisplay (nullptr)) {}
        ~Connection() { if (display != nullptr) XCloseDisplay (display); }
        Display* display;
    };

    Window windowOf (juce::ComponentPeer* peer)
    {
        return peer != nullptr ? (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
    }
}

bool isWindowMaximised (juce::ComponentPeer* peer)
{
    const auto window = windowOf (peer);
    Connection x;
    if (window == 0 || x.display == nullptr)
        return false;

    const Atom state = XInternAtom (x.display, "_NET_WM_STATE", False);
    const Atom vertical = XInternAtom (x.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horizontal = XInternAtom (x.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool vert = false, horz = false;

    // Success is also returned when the window lacks the property, with no data, hence the null
    // check.
    if (XGetWindowProperty (x.display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        // Xlib hands format 32 items over as longs, 8 bytes each on 64-bit Linux, so they are read
        // as Atom and not as 32-bit integers.
        auto* atoms = reinterpret_cast<Atom*> (data);
        for (unsigned long i = 0; i < count; ++i)
        {
            vert = vert || atoms[i] == vertical;
            horz = horz || atoms[i] == horizontal;
        }
        XFree (data);
    }

    // A window maximised in one direction only counts as not maximised.
    return vert && horz;
}

void setWindowMaximised (juce::ComponentPeer* peer, bool maximised)
{
    const auto window = windowOf (peer);
    Connection x;
    if (window == 0 || x.display == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (x.display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximised ? 1 : 0;   // _NET_WM_STATE_ADD / _REMOVE
    event.xclient.data.l[1] = (long) XInternAtom (x.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    event.xclient.data.l[2] = (long) XInternAtom (x.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    event.xclient.data.l[3] = 1;                   // a normal application

    XSendEvent (x.display, DefaultRootWindow (x.display), False,
                SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (x.display);
}

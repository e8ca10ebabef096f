/*
 * Tests for a display by opening a connection and closing it.
 */
#include "Platform/XDisplay.h"

#include <X11/Xlib.h>

bool hasXDisplay()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}

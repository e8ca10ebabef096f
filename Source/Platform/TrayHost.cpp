#include "Platform/TrayHost.h"

#include <X11/Xlib.h>

namespace
{
    /** The window that owns the tray selection of the default screen, or 0. */
    unsigned long currentTrayOwner()
    {
        // A short-lived connection of our own: JUCE's display is not shared with plain Xlib calls.
        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return 0;

        const auto selection = "_NET_SYSTEM_TRAY_S" + std::to_string (DefaultScreen (display));
        const Atom atom = XInternAtom (display, selection.c_str(), False);
        const Window owner = XGetSelectionOwner (display, atom);
        XCloseDisplay (display);
        return owner;
    }
}

TrayHost::TrayHost (std::function<void (bool)> callback)
    : onChange (std::move (callback)), currentOwner (currentTrayOwner())
{
    // The selection owner changes only when a panel starts or restarts, so a slow look is enough.
    startTimer (2000);
}

TrayHost::~TrayHost()
{
    stopTimer();
}

bool TrayHost::isPresent()
{
    return currentTrayOwner() != 0;
}

void TrayHost::timerCallback()
{
    const auto owner = currentTrayOwner();
    if (owner == currentOwner)
        return;

    currentOwner = owner;
    if (onChange)
        onChange (owner != 0);
}

#pragma once

#include <juce_core/juce_core.h>

/** Which way global hotkeys reach the board. On a Wayland session the desktop
    portal's GlobalShortcuts is the way that sees keys whatever window has the
    focus; X11's RECORD under XWayland sees keys only while an X11 window has
    it. So: portal on Wayland where the portal offers it, RECORD on X11 and as
    the fallback. Pure; any thread. */
namespace HotkeyRoute
{
    enum class Route
    {
        portal,          // desktop portal shortcuts
        record,          // X11 RECORD, every key on the display
        recordPartial,   // Wayland without the portal: RECORD sees X11 windows' keys only
        none             // no way at all
    };

    /** A Wayland session: WAYLAND_DISPLAY set or XDG_SESSION_TYPE "wayland". */
    bool isWaylandSession (const juce::String& waylandDisplay, const juce::String& sessionType);
    bool isWaylandSession();

    Route choose (bool wayland, bool portalOffered, bool recordAvailable) noexcept;

    /** The way this session has now (asks the session bus and the display). */
    Route current();

    /** What the settings page says about the route: empty where hotkeys work
        everywhere. */
    juce::String explanation (Route);
}

/*
 * Decides how global hotkeys can be received in this session. current() gathers three facts, the
 * session type, the portal's offer and RECORD's availability, and choose() turns them into a route
 * without asking the system anything itself. explanation() then gives the user text for a route,
 * empty for the two that need no note.
 */
#include "CheerBoard/HotkeyRoute.h"
#include "App/Translation.h"
#include "Platform/GlobalKeyMonitor.h"
#include "Platform/PortalShortcuts.h"

namespace HotkeyRoute
{
    bool isWaylandSession (const juce::String& waylandDisplay, const juce::String& sessionType)
    {
        // Either sign is enough, so a session type of "x11" still counts as Wayland when a display
        // name is set.
        return waylandDisplay.isNotEmpty() || sessionType.equalsIgnoreCase ("wayland");
    }

    bool isWaylandSession()
    {
        return isWaylandSession (juce::SystemStats::getEnvironmentVariable ("WAYLAND_DISPLAY", {}),
                                 juce::SystemStats::getEnvironmentVariable ("XDG_SESSION_TYPE", {}));
    }

    Route choose (bool wayland, bool portalOffered, bool recordAvailable) noexcept
    {
        // The portal wins even if RECORD is available too; without it, Wayland and X11 both depend
        // on RECORD.
        if (wayland && portalOffered)
            return Route::portal;
        if (! recordAvailable)
            return Route::none;
        return wayland ? Route::recordPartial : Route::record;
    }

    Route current()
    {
        const bool wayland = isWaylandSession();
        // The && means the portal is asked only in a Wayland session.
        return choose (wayland, wayland && PortalShortcuts::isOffered(), GlobalKeyMonitor::isAvailable());
    }

    juce::String explanation (Route route)
    {
        switch (route)
        {
            case Route::portal:
            case Route::record:
                return {};
            case Route::recordPartial:
                return tr8 ("全局快捷键在Wayland桌面上需要桌面门户的GlobalShortcuts接口(KDE Plasma 5.27起、GNOME 48起提供),"
                            "本桌面没有: 现在只有X11窗口在前台时快捷键有效.");
            case Route::none:
                // Leaves the switch for the text below it.
                break;
        }
        return tr8 ("全局快捷键不可用: 需要X11桌面(RECORD扩展), 或提供桌面门户GlobalShortcuts接口的Wayland桌面"
                    "(KDE Plasma 5.27起、GNOME 48起).");
    }
}

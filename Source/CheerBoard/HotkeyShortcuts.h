#pragma once

#include "Platform/PortalShortcuts.h"

#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

/** The board's key codes as desktop-portal shortcuts: one shortcut per code
    in the hotkey table, its id naming the code ("key-4259846"), its preferred
    trigger the same combination in the XDG shortcut form ("CTRL+SHIFT+a").
    hotkey.xml and the codes keep their meaning; the desktop only learns
    which combinations the user chose. Pure; any thread. */
namespace HotkeyShortcuts
{
    /** "ALT+CTRL+SHIFT+<keysym name>" with the modifiers the code holds;
        empty for a code whose key has no keysym (or 0). */
    std::string triggerFor (int keyCode);

    std::string idFor (int keyCode);

    /** The code an activation's id names, or 0 for an id that is not ours. */
    int keyCodeForId (const std::string& id);

    /** The shortcuts for the table's entries (key code, sound key), in their
        order. Codes a key-down never fires with (Alt without Ctrl, F10: the
        system key-downs) and codes without a trigger are left out, so the
        portal fires exactly the combinations the key monitor would. */
    std::vector<PortalShortcuts::Shortcut> forEntries (const std::vector<std::pair<int, juce::String>>& entries);
}

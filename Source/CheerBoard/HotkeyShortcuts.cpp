/*
 * Translates between the hotkey table's codes and the desktop portal's shortcuts. forEntries
 * filters the table and builds an id and a trigger for each code it keeps; when the portal reports
 * an activation, keyCodeForId turns the id back into the code. The id carries the whole code, so
 * no separate lookup table is needed.
 */
#include "CheerBoard/HotkeyShortcuts.h"
#include "CheerBoard/KeyCode.h"
#include "Platform/KeysymMapping.h"

namespace HotkeyShortcuts
{
    namespace
    {
        constexpr const char* idPrefix = "key-";
    }

    std::string triggerFor (int keyCode)
    {
        const std::string key = KeysymMapping::keysymNameForVirtualKey (KeyCode::virtualKeyOf (keyCode));
        // Code 0 means no key, so it yields no trigger whatever name the lookup gave.
        if (keyCode == 0 || key.empty())
            return {};

        std::string trigger;
        if ((keyCode & KeyCode::altBit) != 0)   trigger += "ALT+";
        if ((keyCode & KeyCode::ctrlBit) != 0)  trigger += "CTRL+";
        if ((keyCode & KeyCode::shiftBit) != 0) trigger += "SHIFT+";
        return trigger + key;
    }

    std::string idFor (int keyCode)
    {
        // Written as unsigned, so a negative code has no minus sign, which keyCodeForId would
        // reject: -1 becomes "key-4294967295".
        return idPrefix + std::to_string ((juce::uint32) keyCode);
    }

    int keyCodeForId (const std::string& id)
    {
        const auto prefixLength = std::char_traits<char>::length (idPrefix);
        // Ten digits are enough for the largest 32-bit value, 4294967295. The limit also keeps the
        // sum below far from overflowing 64 bits.
        if (id.compare (0, prefixLength, idPrefix) != 0 || id.size() == prefixLength || id.size() > prefixLength + 10)
            return 0;

        juce::uint64 value = 0;
        for (auto i = prefixLength; i < id.size(); ++i)
        {
            if (id[i] < '0' || id[i] > '9')
                return 0;
            value = value * 10 + (juce::uint64) (id[i] - '0');
        }
        // Ten digits can still exceed 32 bits: 4294967296 gives 0 instead of wrapping round to
        // another code.
        return value <= 0xffffffffu ? (int) (juce::uint32) value : 0;
    }

    std::vector<PortalShortcuts::Shortcut> forEntries (const std::vector<std::pair<int, juce::String>>& entries)
    {
        std::vector<PortalShortcuts::Shortcut> shortcuts;
        for (const auto& [code, soundKey] : entries)
        {
            const auto key = KeyCode::virtualKeyOf (code);
            const bool alt = (code & KeyCode::altBit) != 0, ctrl = (code & KeyCode::ctrlBit) != 0,
                       shift = (code & KeyCode::shiftBit) != 0;
            // Takes the code apart and builds it again as a key-down would; a different result
            // means no key press produces this code.
            if (KeyCode::forKeyDown (key, alt, ctrl, shift) != code)
                continue;

            auto trigger = triggerFor (code);
            if (trigger.empty())
                continue;

            shortcuts.push_back ({ idFor (code), soundKey.toStdString(), std::move (trigger) });
        }
        return shortcuts;
    }
}

#pragma once

#include <juce_core/juce_core.h>

/** Starting with the user's session: an XDG autostart entry
    ($XDG_CONFIG_HOME/autostart/zuvtone.desktop, by default below ~/.config)
    that runs this program with startHiddenFlag, and with engineOnFlag when the
    engine is to be switched on as well. The entry itself is the setting:
    enabled means the file exists and is ours, removing the option removes the
    file. Message thread (the settings page and start-up). */
namespace Autostart
{
    inline constexpr const char* startHiddenFlag = "--autostart";
    inline constexpr const char* engineOnFlag = "--engine-on";

    juce::File entryFile();

    /** The entry's text for the executable; the path is quoted as the desktop
        entry rules ask (any blank, quote, $, ` or \ in it survives). */
    juce::String entryText (const juce::File& executable, bool engineOn);

    /** The Exec value's quoting of one argument (without the file's own escaping). */
    juce::String quoteArgument (const juce::String& argument);

    /** Writes the entry (through the atomic-write helper); false when it could not be written. */
    bool enable (const juce::File& executable, bool engineOn);
    bool enable (bool engineOn);   // for this program's executable

    /** Removes the entry; true when none is left. */
    bool disable();

    bool isEnabled();
    /** Whether the entry switches the engine on. */
    bool startsEngine();
}

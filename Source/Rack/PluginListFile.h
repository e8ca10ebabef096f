#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The scanned plug-in list on disk: "plugin-list.xml" in the "setting"
    folder (the XML of KnownPluginList::createXml, "KNOWNPLUGINS" with one
    "PLUGIN" per description and one "BLACKLISTED" per refused file), and the
    dead-man's-pedal file "plugin_err.log" in the program folder, which names
    the file whose scan was under way. Any thread. */
namespace PluginListFile
{
    /** "setting/plugin-list.xml" in the program folder. */
    juce::File listFile();

    /** "plugin_err.log" in the program folder. */
    juce::File deadMansPedalFile();

    /** The document text of a list (UTF-8, no DTD, lines wrapped at 60). */
    juce::String toText (const juce::KnownPluginList& list);

    /** Writes the list's document to the file (atomically: a failed write
        leaves the old file). */
    bool write (const juce::KnownPluginList& list, const juce::File& file);

    /** Rebuilds the list from a document text and sorts it by information-
        update time, oldest first. A text that is no plug-in list leaves the
        list empty and returns false. */
    bool readText (juce::KnownPluginList& list, const juce::String& text);

    /** readText on the file's content; a missing or unreadable file gives an
        empty list and false. */
    bool read (juce::KnownPluginList& list, const juce::File& file);
}

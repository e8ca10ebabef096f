#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

/** What the plug-in list shows, in which order, from the scanned list and
    the built-in processors: the built-ins first, then the effects, then the
    meters and analysers, and only when asked the plug-ins that cannot take
    the voice (instruments, generators, MIDI-only plug-ins); within a group
    by name. A search keeps the rows whose name, maker, format or category
    holds every word typed. Plain logic; any thread. */
namespace PluginListView
{
    enum class Group { builtIn, effect, meter, instrument };

    struct Row
    {
        Group group = Group::effect;
        int index = 0;                      // in the built-ins, or in the scanned list
        juce::PluginDescription description;
    };

    Group groupOf (const juce::PluginDescription&);

    std::vector<Row> build (const juce::Array<juce::PluginDescription>& builtIns,
                            const juce::Array<juce::PluginDescription>& scanned,
                            const juce::String& search, bool showInstruments);

    /** The format as the list tags it: "VST2", "VST3", "LV2", or the built-in tag. */
    juce::String formatTag (const juce::PluginDescription&);

    /** The name without a leading maker's name ("LSP Compressor Stereo" by
        "LSP" is "Compressor Stereo"), so that a narrow list does not cut
        every name of one maker to the same prefix. */
    juce::String shortName (const juce::PluginDescription&);

    /** The second line of a row: format tag and maker. */
    juce::String detailLine (const juce::PluginDescription&);

    /** The full name, format, maker, category, version and file. */
    juce::String tooltip (const juce::PluginDescription&);
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The record of plug-ins whose host process crashed or hung while they ran
    ("setting/plugin-faults.xml"): one entry per plug-in with how often and
    when last. A plug-in that keeps failing is offered for the blacklist, as
    the scan blacklists one that crashes while it is scanned. Message thread. */
namespace PluginFaultLog
{
    /** Faults after which a plug-in is offered for the blacklist. */
    inline constexpr int repeatOffender = 3;

    /** Adds one fault of the plug-in; returns how many it now has. */
    int record (const juce::PluginDescription& description, bool crashed);

    /** How many faults the plug-in has. */
    int count (const juce::PluginDescription& description);

    juce::File file();
}

#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The JUCE user settings that hold the rack's keys ("pluginList",
    "listWindowPos", "doublePrecisionProcessing", ...): the application's,
    or none when no application runs (tests, tools). Message thread. */
juce::PropertiesFile* rackUserSettings();

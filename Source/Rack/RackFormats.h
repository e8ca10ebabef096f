#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Fills a format manager with the formats the rack hosts: JUCE's defaults
    (VST 2 ".so" modules, VST3, LV2, each run in a host process of its own by
    IsolatingPluginFormat) and the program's own "Internal". The
    graph editor's host window owns the application's manager; tools and
    tests make their own the same way. */
void addRackFormats (juce::AudioPluginFormatManager& formatManager);

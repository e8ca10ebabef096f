#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The de-noise module in a file, hosted directly by the VST 2 host at its
    strongest (parameters 6 and 7 at 1, the default effect's setting),
    prepared at the rate and block size; mono as a de-noise node runs it, or
    with the two channels it is made with. Null when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadDenoiseModule (const juce::File& file, double rate, int blockSize,
                                                                     bool mono)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::PluginDescription description;
    description.pluginFormatName = "VST";
    description.fileOrIdentifier = file.getFullPathName();
    juce::String error;
    auto plugin = formats.createPluginInstance (description, rate, blockSize, error);
    if (plugin == nullptr)
        return nullptr;

    if (mono)
    {
        plugin->setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::mono());
        plugin->setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono());
    }
    plugin->getParameters()[6]->setValue (1.0f);
    plugin->getParameters()[7]->setValue (1.0f);
    plugin->prepareToPlay (rate, blockSize);
    return plugin;
}

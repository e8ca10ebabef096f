#pragma once

#include "Rack/InternalPlugin.h"

/** Built-in processor "Reverb": JUCE's Reverb with its default parameters,
    mono on a one-channel buffer, else stereo on channels 0 and 1 with any
    further channels cleared. Not offered for adding, but loads from effect files. */
class ReverbFilter final : public InternalPlugin
{
public:
    explicit ReverbFilter (const juce::PluginDescription& description);

    static juce::PluginDescription getPluginDescription();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void reset() override;
    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using InternalPlugin::processBlock;

private:
    juce::Reverb reverb;
};

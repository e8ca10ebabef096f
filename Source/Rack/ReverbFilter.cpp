/*
 * Runs JUCE's Reverb in place on the buffer. prepareToPlay sets the rate, reset drops the ringing
 * tail, and processBlock picks mono or stereo by channel count.
 */
#include "Rack/ReverbFilter.h"
#include "Rack/InternalPluginFormat.h"

ReverbFilter::ReverbFilter (const juce::PluginDescription& description)
    : InternalPlugin (description, juce::AudioChannelSet::stereo())
{
}

juce::PluginDescription ReverbFilter::getPluginDescription()
{
    return makeInternalDescription ("Reverb", false, false, juce::AudioChannelSet::stereo());
}

void ReverbFilter::prepareToPlay (double sampleRate, int)
{
    // Resizes the reverb's internal buffers, so it belongs here and not in processBlock.
    reverb.setSampleRate (sampleRate);
}

void ReverbFilter::reset()
{
    reverb.reset();
}

void ReverbFilter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels == 1)
    {
        reverb.processMono (buffer.getWritePointer (0), numSamples);
        return;
    }

    if (numChannels >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    // With four channels, 0 and 1 carry the reverb and 2 and 3 are silenced.
    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);
}

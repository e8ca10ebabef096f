/*
 * Smooths switches between processed and unprocessed audio with linear ramps that may span several
 * blocks. Each block goes through either wetBlock or dryBlock, and a change from one to the other
 * restarts the shared position. Wet blocks also store their final samples, which the next dry ramp
 * starts from.
 */
#include "Rack/Hosting/FaultCrossfade.h"

void FaultCrossfade::prepare (double sampleRate)
{
    // At 48000 Hz this gives 144 samples; the minimum of 1 keeps the ramp's divisor above zero.
    fadeLength = juce::jmax (1, juce::roundToInt (sampleRate * fadeSeconds));
    // A position equal to fadeLength means no fade is running.
    position = fadeLength;
}

void FaultCrossfade::remember (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    // An empty block has no last sample, so the earlier ones stay.
    if (n == 0)
        return;
    for (int ch = 0; ch < juce::jmin (maxChannels, buffer.getNumChannels()); ++ch)
        lastOut[ch] = buffer.getSample (ch, n - 1);
}

void FaultCrossfade::wetBlock (juce::AudioBuffer<float>& buffer, const float* const* dryInput, int numChannels)
{
    if (dry && ! fresh)
    {
        dry = false;
        position = 0;
    }
    fresh = false;
    dry = false;

    const int n = buffer.getNumSamples();
    if (position < fadeLength && dryInput != nullptr)
    {
        const int start = position;
        const int count = juce::jmin (n, fadeLength - start);
        for (int ch = 0; ch < juce::jmin (numChannels, buffer.getNumChannels()); ++ch)
        {
            auto* out = buffer.getWritePointer (ch);
            for (int i = 0; i < count; ++i)
            {
                // With a length of 144, t runs from 1/144 to exactly 1, so the ramp ends on pure
                // plug-in output.
                const float t = (float) (start + i + 1) / (float) fadeLength;
                out[i] = dryInput[ch][i] * (1.0f - t) + out[i] * t;
            }
        }
        position += count;
    }
    else
    {
        // Without dry input a pending fade is dropped rather than resumed later.
        position = fadeLength;
    }
    // Runs after the mixing, so a dropout in mid-fade continues from the level actually put out.
    remember (buffer);
}

void FaultCrossfade::dryBlock (juce::AudioBuffer<float>& buffer)
{
    if (! dry && ! fresh)
        position = 0;
    fresh = false;
    dry = true;

    const int n = buffer.getNumSamples();
    if (position < fadeLength)
    {
        const int start = position;
        const int count = juce::jmin (n, fadeLength - start);
        for (int ch = 0; ch < juce::jmin (maxChannels, buffer.getNumChannels()); ++ch)
        {
            auto* out = buffer.getWritePointer (ch);
            for (int i = 0; i < count; ++i)
            {
                const float t = (float) (start + i + 1) / (float) fadeLength;
                out[i] = lastOut[ch] * (1.0f - t) + out[i] * t;
            }
        }
        position += count;
    }
    // The fade starts from the last wet sample and keeps that start until it ends.
}

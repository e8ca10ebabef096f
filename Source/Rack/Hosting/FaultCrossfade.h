#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The click-free change between a plug-in's output and its dry input when
    the plug-in stops answering or comes back. Going dry starts from the last
    output sample the plug-in gave (its current block never came) and fades
    to the input over a few milliseconds; coming back crossfades from the
    input to the plug-in's output. Audio thread only; no allocation after
    prepare(). */
class FaultCrossfade
{
public:
    static constexpr double fadeSeconds = 0.003;
    static constexpr int maxChannels = 8;

    void prepare (double sampleRate);

    /** The plug-in's output is in `buffer` (in place); `dry` holds this
        block's input, needed only while fading in from dry. */
    void wetBlock (juce::AudioBuffer<float>& buffer, const float* const* dry, int numChannels);

    /** The plug-in gave nothing this block: `buffer` holds the input and is
        left as the output, faded in from the last wet sample. */
    void dryBlock (juce::AudioBuffer<float>& buffer);

    bool isDry() const noexcept { return dry; }

private:
    void remember (const juce::AudioBuffer<float>& buffer);

    int fadeLength = 144;
    int position = 0;          // samples into the current fade
    bool dry = false;          // the last block passed the input
    bool fresh = true;         // no block yet
    float lastOut[maxChannels] {};
};

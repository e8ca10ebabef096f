// ZuvTestPlugin: a deterministic VST 2 effect for Zuvtone's tests.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
//
// Eight parameters, all 0..1. Parameters 0 to 5 are placeholders that only
// travel with the state. Parameter 6 ("Threshold") is a sample gate: any
// sample whose magnitude is below threshold / 10 becomes 0. Parameter 7
// ("Amount") is the output gain. Every sample therefore follows
//     out = (|in| < p6 / 10 ? 0 : in) * p7
// so tests can predict the output exactly. The state is the eight values.

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    // Sets the length of the values array, the constructor's loop and the state size check
    // together, so changing it makes states saved before the change fail that check.
    constexpr int numParameters = 8;
    constexpr int thresholdIndex = 6;
    constexpr int amountIndex = 7;

    juce::String parameterName (int index)
    {
        if (index == thresholdIndex) return "Threshold";
        if (index == amountIndex)    return "Amount";
        return "Spare " + juce::String (index);
    }

    float defaultValue (int index)
    {
        // With these defaults the effect passes audio through unchanged: a threshold of 0 gates
        // nothing, since no magnitude is below 0, and the gain is 1.
        return index == amountIndex ? 1.0f : 0.0f;
    }
}

// Keeps no signal history: each output sample depends only on its own input sample and the two
// parameters read for the block, so there is nothing to prepare, release or reset.
class TestPluginProcessor final : public juce::AudioProcessor
{
public:
    TestPluginProcessor()
        : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        for (int i = 0; i < numParameters; ++i)
        {
            // Creation order fixes the host's parameter index, the "p0" to "p7" ID and the slot in
            // values, and the three must stay in step. addParameter hands ownership to the base
            // class, so values only borrows the pointers.
            auto* p = new juce::AudioParameterFloat (juce::ParameterID { "p" + juce::String (i), 1 },
                                                     parameterName (i), 0.0f, 1.0f, defaultValue (i));
            values[(size_t) i] = p;
            addParameter (p);
        }
    }

    const juce::String getName() const override             { return "ZuvTestPlugin"; }
    void prepareToPlay (double, int) override                {}
    void releaseResources() override                         {}
    double getTailLengthSeconds() const override             { return 0.0; }
    bool acceptsMidi() const override                        { return false; }
    bool producesMidi() const override                       { return false; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        // Input and output must match because processBlock works in place, channel by channel.
        return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Both parameters are read once per block, so a change applies from the next block, as a
        // step without smoothing.
        const auto gate = values[thresholdIndex]->get() * 0.1f;
        const auto gain = values[amountIndex]->get();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            // The gate tests the input before the gain. With threshold 0.5 and amount 0.5 the gate
            // is 0.05: 0.04 becomes 0, while -0.2 passes and leaves as -0.1.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = (std::abs (samples[i]) < gate ? 0.0f : samples[i]) * gain;
        }
    }

    bool hasEditor() const override                          { return true; }
    juce::AudioProcessorEditor* createEditor() override      { return new juce::GenericAudioProcessorEditor (*this); }

    int getNumPrograms() override                            { return 1; }
    int getCurrentProgram() override                         { return 0; }
    void setCurrentProgram (int) override                    {}
    const juce::String getProgramName (int) override         { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        // False makes the stream replace the block's old contents instead of appending to them.
        juce::MemoryOutputStream out (destData, false);
        out.writeInt (0x5a545031);   // "ZTP1"
        for (auto* v : values)
            out.writeFloat (v->get());
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
        // Only a block of exactly 36 bytes, the tag and eight floats, is accepted; anything else
        // leaves the parameters as they are. Reading the tag also moves the stream on to the first
        // value.
        if (sizeInBytes != 4 + 4 * numParameters || in.readInt() != 0x5a545031)
            return;

        // Same order as getStateInformation writes. Assigning through the parameter also tells the
        // host about the new value.
        for (auto* v : values)
            *v = juce::jlimit (0.0f, 1.0f, in.readFloat());
    }

private:
    std::array<juce::AudioParameterFloat*, numParameters> values {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPluginProcessor)
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new TestPluginProcessor();
}

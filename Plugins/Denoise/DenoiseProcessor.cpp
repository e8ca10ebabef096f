// ZuvDenoise: Zuvtone's speech de-noise plug-in (VST 2).
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
//
// Parameters (all 0..1):
//   0 "增益"  output gain, -12 .. +12 dB (0.5 = unchanged)
//   1 "低切"  high-pass against hum and rumble, off .. 200 Hz
//   2 "干湿"  dry/wet mix (1 = only the cleaned voice)
//   3-5       spare, kept in the state
//   6 "阈值"  residual gate: how far above the noise floor still counts as noise
//   7 "强度"  suppression depth, 0 dB .. 40 dB of noise attenuation
// Two channels in and out, or one (a host that needs only one sets a mono
// layout and pays for one); each is cleaned on its own, so a mono voice
// copied to both channels comes out identical on both. The chain (see
// DenoiseChannel.h): a voice high-pass, our spectral suppressor in 5 ms hops
// at the host's rate (no resampling) with the noise learnt only where the
// voice detector hears no voice, and the residual gate; the latency is two
// hops (10 ms), reported to the host.

#include "DenoiseChannel.h"
#include "HighPass.h"
#include "../Common/PluginParameters.h"

#include <array>
#include <cmath>

namespace
{
    constexpr juce::int32 stateTag = 0x5a444e31;   // "ZDN1"
    constexpr int maxChannels = 2;
}

class DenoiseProcessor final : public juce::AudioProcessor
{
public:
    DenoiseProcessor()
        : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        parameters = ZuvPlugin::addParameters (*this, {
            { "增益", 0.5f }, { "低切", 0.0f }, { "干湿", 1.0f },
            { "保留3", 0.0f }, { "保留4", 0.0f }, { "保留5", 0.0f },
            { "阈值", 0.5f }, { "强度", 1.0f } });
    }

    const juce::String getName() const override     { return "ZuvDenoise"; }
    double getTailLengthSeconds() const override    { return 0.0; }
    bool acceptsMidi() const override               { return false; }
    bool producesMidi() const override              { return false; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
    }

    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate;
        for (auto& channel : channels)
            channel = std::make_unique<DenoiseChannel> (makeSpectralSuppressor ((int) std::lround (sampleRate)), sampleRate);

        latency = channels[0]->getLatencySamples();
        for (auto& line : dryDelay)
            line.assign ((size_t) latency, 0.0f);
        dryPosition = 0;

        for (auto& filter : highPass)
            filter.reset();
        currentCutoff = -1.0f;

        gain.reset (sampleRate, 0.02);
        gain.setCurrentAndTargetValue (gainFor (parameters[gainIndex]->get()));
        mix.reset (sampleRate, 0.02);
        mix.setCurrentAndTargetValue (parameters[mixIndex]->get());
        setLatencySamples (latency);
    }

    void releaseResources() override {}

    void reset() override
    {
        for (auto& channel : channels)
            if (channel != nullptr)
                channel->reset();
        for (auto& line : dryDelay)
            std::fill (line.begin(), line.end(), 0.0f);
        for (auto& filter : highPass)
            filter.reset();
    }

    /** Audio thread: no allocation, no locks. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const auto n = buffer.getNumSamples();
        const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
        if (channels[0] == nullptr || n == 0)
            return;

        const auto strength = parameters[strengthIndex]->get();
        const auto threshold = parameters[thresholdIndex]->get();
        const auto cutoffValue = parameters[lowCutIndex]->get();
        gain.setTargetValue (gainFor (parameters[gainIndex]->get()));
        mix.setTargetValue (parameters[mixIndex]->get());

        if (cutoffValue != currentCutoff)
        {
            currentCutoff = cutoffValue;
            for (auto& filter : highPass)
                filter.setCutoff (20.0 + 180.0 * cutoffValue, rate);
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = buffer.getWritePointer (c);
            if (currentCutoff > 0.0f)
                highPass[(size_t) c].process (samples, n);

            // The dry signal, delayed as much as the cleaned one, for the mix.
            auto& line = dryDelay[(size_t) c];
            auto& dry = dryScratch[(size_t) c];
            for (int i = 0, p = dryPosition; i < n; ++i)
            {
                if (i < dryScratchSize)
                    dry[(size_t) i] = line[(size_t) p];
                line[(size_t) p] = samples[i];
                if (++p == latency) p = 0;
            }

            channels[(size_t) c]->process (samples, n, strength, threshold);
        }

        dryPosition = (int) ((dryPosition + n) % latency);

        // Gain and mix, smoothed per sample so a moved slider never clicks.
        for (int i = 0; i < n; ++i)
        {
            const auto g = gain.getNextValue();
            const auto wet = mix.getNextValue();
            for (int c = 0; c < numChannels; ++c)
            {
                auto* s = buffer.getWritePointer (c);
                const auto dry = i < dryScratchSize ? dryScratch[(size_t) c][(size_t) i] : s[i];
                s[i] = (dry + wet * (s[i] - dry)) * g;
            }
        }

        for (int c = numChannels; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, n);
    }

    bool hasEditor() const override                             { return false; }
    juce::AudioProcessorEditor* createEditor() override         { return nullptr; }

    int getNumPrograms() override                               { return 1; }
    int getCurrentProgram() override                            { return 0; }
    void setCurrentProgram (int) override                       {}
    const juce::String getProgramName (int) override            { return "Default"; }
    void changeProgramName (int, const juce::String&) override  {}

    void getStateInformation (juce::MemoryBlock& destination) override
    {
        ZuvPlugin::writeState (destination, stateTag, parameters);
    }

    void setStateInformation (const void* data, int size) override
    {
        ZuvPlugin::readState (data, size, stateTag, parameters);
    }

private:
    enum { gainIndex = 0, lowCutIndex = 1, mixIndex = 2, thresholdIndex = 6, strengthIndex = 7 };

    // The dry path keeps a block's worth of delayed input; longer blocks
    // (beyond any device's) mix the rest at full wet.
    static constexpr int dryScratchSize = 8192;

    static float gainFor (float value) { return juce::Decibels::decibelsToGain (-12.0f + 24.0f * value); }

    std::vector<juce::AudioParameterFloat*> parameters;
    std::array<std::unique_ptr<DenoiseChannel>, maxChannels> channels;
    std::array<std::vector<float>, maxChannels> dryDelay;
    std::array<std::array<float, dryScratchSize>, maxChannels> dryScratch {};
    std::array<HighPass, maxChannels> highPass;
    juce::SmoothedValue<float> gain { 1.0f }, mix { 1.0f };
    double rate = 48000.0;
    int latency = 1;
    int dryPosition = 0;
    float currentCutoff = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DenoiseProcessor)
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DenoiseProcessor();
}

#pragma once

#include "Rack/InternalPlugin.h"

/** Built-in generator "Sine Wave Synth": an eight-voice sine synthesiser
    driven by MIDI, output gain 0.8. Not offered for adding, but loads from
    effect files. */
class SineWaveSynth final : public InternalPlugin
{
public:
    explicit SineWaveSynth (const juce::PluginDescription& description);

    static juce::PluginDescription getPluginDescription();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using InternalPlugin::processBlock;

private:
    juce::Synthesiser synth;
};

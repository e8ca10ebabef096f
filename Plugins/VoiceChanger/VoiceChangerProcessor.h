// ZuvVoiceChanger: Zuvtone's voice-changer plug-in (VST 2).
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include "PitchShifter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

/** Pitch shift with the voice's formants kept (or shifted on their own), a
    robot ring modulator, dry/wet and output level; named programs set them.

    Parameters (index: name, range, default):
      0 "音调"   -12..+12 semitones, 0
      1 "共振峰" -12..+12 semitones of formant shift, 0
      2 "干湿"   0..100 % of the changed voice, 100
      3 "机器人" 0..100 % ring modulation, 0
      4 "音量"   -12..+12 dB, 0
    Two channels in and out (mono works too). The latency is the pitch
    shifter's (about 54 ms), reported to the host; the dry signal is delayed
    alike, so the mix never combs. processBlock allocates and locks nothing;
    parameter moves are smoothed (levels) or applied per block (pitch). */
class VoiceChangerProcessor final : public juce::AudioProcessor
{
public:
    enum Parameter { pitchIndex, formantIndex, mixIndex, robotIndex, gainIndex, numParameters };

    struct Program
    {
        const char* name;
        float pitch, formant, mix, robot, gain;
    };

    /** 默认, 男变女, 女变男, 童声, 机器人. */
    static const std::array<Program, 5> programs;

    VoiceChangerProcessor();
    ~VoiceChangerProcessor() override;

    const juce::String getName() const override     { return "ZuvVoiceChanger"; }
    double getTailLengthSeconds() const override    { return 0.0; }
    bool acceptsMidi() const override               { return false; }
    bool producesMidi() const override              { return false; }
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return (int) programs.size(); }
    int getCurrentProgram() override { return currentProgram; }
    /** Sets the parameters to the program's values (message thread). */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int size) override;

    juce::AudioParameterFloat& getParameter (Parameter p) { return *parameters[(size_t) p]; }

private:
    std::vector<juce::AudioParameterFloat*> parameters;
    std::unique_ptr<PitchShifter> shifter;
    std::array<std::vector<float>, 2> dryDelay;
    int dryPosition = 0;
    juce::AudioBuffer<float> dryBlock;
    juce::SmoothedValue<float> mix, robot, gain;
    double rate = 48000.0, robotPhase = 0.0;
    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceChangerProcessor)
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The base of the program's built-in processors (reverb, test synthesiser and
    the wrappers of the outside plug-ins). An internal processor is identified by
    its name; its description's file-or-identifier is "name:state".

    Buses: a generator has one output bus "Output"; every other processor has
    one input bus "Input" and one output bus "Output", both with the processor's
    channel set. The base has no editor, no programs and an empty state;
    subclasses override what they need. Created on the message thread;
    processBlock runs on the audio thread. */
class InternalPlugin : public juce::AudioPluginInstance
{
public:
    InternalPlugin (const juce::PluginDescription& description, juce::AudioChannelSet channelSet);

    const juce::String getName() const override                   { return name; }
    double getTailLengthSeconds() const override                  { return 0.0; }
    bool acceptsMidi() const override                             { return hasMidi; }
    bool producesMidi() const override                            { return hasMidi; }

    juce::AudioProcessorEditor* createEditor() override           { return nullptr; }
    bool hasEditor() const override                               { return false; }

    int getNumPrograms() override                                 { return 0; }
    int getCurrentProgram() override                              { return 0; }
    void setCurrentProgram (int) override                         {}
    const juce::String getProgramName (int) override              { return {}; }
    void changeProgramName (int, const juce::String&) override    {}

    void getStateInformation (juce::MemoryBlock&) override        {}
    void setStateInformation (const void*, int) override          {}

    void prepareToPlay (double, int) override                     {}
    void releaseResources() override                              {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioPluginInstance::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void fillInPluginDescription (juce::PluginDescription& description) const override;

protected:
    const juce::String name;
    const juce::String state;
    const bool isGenerator;
    const bool hasMidi;
    const juce::AudioChannelSet channelSet;

private:
    static BusesProperties busesFor (bool generator, const juce::AudioChannelSet& channelSet);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};

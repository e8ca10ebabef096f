#pragma once

#include "Rack/InternalPlugin.h"

/** A built-in processor that passes its audio work to one of the outside
    instances (OutsideProcessors.h). prepareToPlay, processBlock and the state
    are forwarded (prepareToPlay only when the rate or block size differ from
    the instance's, see the .cpp); without the instance the audio passes
    unchanged and the state is empty. releaseResources and reset are not
    forwarded: the instance is shared by the whole run and outlives the node. */
class OutsidePluginWrapper : public InternalPlugin
{
public:
    OutsidePluginWrapper (const juce::PluginDescription& description, juce::AudioChannelSet channelSet);

    /** The outside instance this wrapper drives, or nullptr. */
    virtual juce::AudioPluginInstance* getOutsideInstance() const = 0;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    /** Audio thread: the outside instance processes the graph's buffer in place. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using InternalPlugin::processBlock;

    void getStateInformation (juce::MemoryBlock& block) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool hasEditor() const override     { return true; }
};

#include "Rack/OutsidePluginWrapper.h"

OutsidePluginWrapper::OutsidePluginWrapper (const juce::PluginDescription& description, juce::AudioChannelSet set)
    : InternalPlugin (description, set)
{
}

void OutsidePluginWrapper::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    if (auto* instance = getOutsideInstance())
        instance->prepareToPlay (sampleRate, samplesPerBlock);
}

void OutsidePluginWrapper::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (auto* instance = getOutsideInstance())
        instance->processBlock (buffer, midi);
}

void OutsidePluginWrapper::getStateInformation (juce::MemoryBlock& block)
{
    if (auto* instance = getOutsideInstance())
        instance->getStateInformation (block);
}

void OutsidePluginWrapper::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto* instance = getOutsideInstance())
        instance->setStateInformation (data, sizeInBytes);
}

#include "Rack/OutsidePluginWrapper.h"
#include "Rack/OutsideProcessors.h"

OutsidePluginWrapper::OutsidePluginWrapper (const juce::PluginDescription& description, juce::AudioChannelSet set)
    : InternalPlugin (description, set)
{
}

void OutsidePluginWrapper::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The instance is shared by every wrapper node of the run. When an effect
    // is loaded while the engine runs, the new node is prepared on the message
    // thread while the audio thread may still be processing the instance
    // through the old node; preparing it again then would pull its buffers
    // away mid-block. So the instance is only prepared when the settings
    // change, which happens when a device (re)starts, under the player's lock.
    auto* instance = getOutsideInstance();
    if (instance == nullptr)
        return;

    if (instance->getSampleRate() != sampleRate || instance->getBlockSize() != samplesPerBlock)
        OutsideProcessors::prepareAgain (*instance, sampleRate, samplesPerBlock);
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

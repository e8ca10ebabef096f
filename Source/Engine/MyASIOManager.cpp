#include "Engine/MyASIOManager.h"

MyASIOManager::MyASIOManager (std::unique_ptr<VirtualCardLink> link, juce::AudioPluginFormatManager* formats)
    : EngineDeviceManager (std::move (link), formats)
{
}

MyASIOManager::~MyASIOManager()
{
    close();
}

juce::String MyASIOManager::openASIO (const juce::String& driverName, int numInputs, int numOutputs)
{
    return openDevice (driverName, numInputs, numOutputs, juce::String::fromUTF8 (rateMismatchText));
}

void MyASIOManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    if (auto* jack = juce::AudioIODeviceType::createAudioIODeviceType_JACK())
        types.add (jack);
}

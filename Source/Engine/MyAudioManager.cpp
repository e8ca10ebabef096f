/*
 * Gives the shared engine manager its single device type and opens it with an empty driver name.
 */
#include "Engine/MyAudioManager.h"
#include "Engine/MyASIOAudioIODeviceType.h"

MyAudioManager::MyAudioManager (std::unique_ptr<VirtualCardLink> link, juce::AudioPluginFormatManager* formats)
    : EngineDeviceManager (std::move (link), formats)
{
}

MyAudioManager::~MyAudioManager()
{
    // Closed here because virtual calls from the base destructor no longer reach this class.
    close();
}

juce::String MyAudioManager::open (int numInputs, int numOutputs)
{
    return openDevice ({}, numInputs, numOutputs, rateMismatchText);
}

void MyAudioManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    types.add (new MyASIOAudioIODeviceType());
}

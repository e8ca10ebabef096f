/*
 * Restricts JUCE's device manager to a single device type, then judges an opening by whether a
 * current device exists afterwards, not by initialise's error text.
 */
#include "RecordStudio/RecordDeviceManager.h"
#include "RecordStudio/DefaultPulseDeviceType.h"

void RecordDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    types.add (new DefaultPulseDeviceType());
}

bool RecordDeviceManager::openDefault (int numInputChannels, int numOutputChannels, const AudioDeviceSetup* setup)
{
    initialise (numInputChannels, numOutputChannels, nullptr, true, {}, setup);
    return getCurrentAudioDevice() != nullptr;
}

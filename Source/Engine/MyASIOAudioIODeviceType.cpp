/*
 * Offers JUCE one fixed device name: a scan probes no hardware, it only fills the list that the
 * lookups and createDevice() check, so it has to run first.
 */
#include "Engine/MyASIOAudioIODeviceType.h"
#include "Engine/MyASIOAudioIODevice.h"

MyASIOAudioIODeviceType::MyASIOAudioIODeviceType() : juce::AudioIODeviceType (typeName)
{
}

void MyASIOAudioIODeviceType::scanForDevices()
{
    hasScanned = true;
    deviceNames = { deviceName };
}

juce::StringArray MyASIOAudioIODeviceType::getDeviceNames (bool) const
{
    jassert (hasScanned);   // scanForDevices() first
    return deviceNames;
}

int MyASIOAudioIODeviceType::getDefaultDeviceIndex (bool) const
{
    // Falls back to 0 when nothing matches, so an empty list also gives 0, not -1.
    for (int i = deviceNames.size(); --i >= 0;)
        if (deviceNames[i].contains (deviceName))
            return i;

    return 0;
}

int MyASIOAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return device != nullptr ? deviceNames.indexOf (device->getName()) : -1;
}

bool MyASIOAudioIODeviceType::hasSeparateInputsAndOutputs() const
{
    return false;
}

juce::AudioIODevice* MyASIOAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                            const juce::String& inputDeviceName)
{
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

    if (! deviceNames.contains (name))
        return nullptr;

    // A device whose constructor found no server or hardware is still returned; its open() then
    // fails with that error.
    return new MyASIOAudioIODevice (name);
}

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The device type "SAO" of the Windows-interface engine: exactly one duplex
    device, "SAODEV" (MyASIOAudioIODevice), which plays and records through
    the hardware the virtual card's settings choose. Message or worker thread. */
class MyASIOAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "SAO";
    static constexpr const char* deviceName = "SAODEV";

    MyASIOAudioIODeviceType();

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    juce::StringArray deviceNames;
    bool hasScanned = false;

    JUCE_DECLARE_NON_COPYABLE (MyASIOAudioIODeviceType)
};

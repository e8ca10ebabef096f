#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The recording studio's own device manager, apart from the engine's: its
    only device type is DefaultPulseDeviceType, so it records from the system's
    default capture device and plays to its default playback device.
    Message thread. */
class RecordDeviceManager : public juce::AudioDeviceManager
{
public:
    RecordDeviceManager() = default;

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

    /** Opens the default devices with the given channel counts, the setup
        (may be null) and no saved state; returns whether a device is open. */
    bool openDefault (int numInputChannels, int numOutputChannels, const AudioDeviceSetup* setup = nullptr);
};

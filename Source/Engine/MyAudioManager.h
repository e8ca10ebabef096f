#pragma once

#include "Engine/EngineDeviceManager.h"

/** The engine manager of the Windows-interface mode ("Win接口"): its only
    device type is "SAO" with the one device "SAODEV", which reaches the
    hardware the system-device switcher chose for the virtual card.

    Owned by the right-hand panel for the whole run; open/close on the engine
    worker thread, everything else on the message thread. */
class MyAudioManager : public EngineDeviceManager
{
public:
    /** The error open() returns when the device runs at another rate than sampleRate. */
    static constexpr const char* rateMismatchText = "----";

    explicit MyAudioManager (std::unique_ptr<VirtualCardLink> link = nullptr,
                             juce::AudioPluginFormatManager* formats = nullptr);
    ~MyAudioManager() override;

    /** Restarts the streamer, then opens "SAODEV" with the channels at
        sampleRate and the device's buffer length. Returns JUCE's error text,
        "----" when the device runs at another rate, or nothing on success
        (a change message follows). */
    juce::String open (int numInputs, int numOutputs);

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override;
};

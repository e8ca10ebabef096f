#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The recording studio's device type: one input device, the sound server's
    default source, and one output device, its default sink
    (DefaultPulseDevice). Nothing is scanned: the server decides at open time
    which hardware the defaults are. Message thread. */
class DefaultPulseDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "PulseDefault";
    static constexpr const char* inputName = "系统默认录音设备";
    static constexpr const char* outputName = "系统默认播放设备";

    DefaultPulseDeviceType();

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    JUCE_DECLARE_NON_COPYABLE (DefaultPulseDeviceType)
};

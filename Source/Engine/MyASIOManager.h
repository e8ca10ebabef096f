#pragma once

#include "Engine/EngineDeviceManager.h"

/** The engine manager of the low-latency mode (the UI's "ASIO接口"): on Linux
    its only device type is JUCE's JACK type, whose devices are the JACK
    clients with audio ports (usually "system").

    Owned by the right-hand panel for the whole run; openASIO/close on the
    engine worker thread, everything else on the message thread. */
class MyASIOManager : public EngineDeviceManager
{
public:
    /** The start of the error openASIO() returns when the server runs at
        another rate than sampleRate; both rates follow, "(JACK服务: 48000 Hz,引擎: 44100 Hz)". */
    static constexpr const char* rateMismatchText = "ASIO设备的采样率与引擎的采样率不一致";
    /** The error openASIO() returns when no JACK server runs. */
    static constexpr const char* noServerText = "未检测到JACK服务。请先启动JACK服务(例如用qjackctl),或选择Win接口。";

    explicit MyASIOManager (std::unique_ptr<VirtualCardLink> link = nullptr,
                            juce::AudioPluginFormatManager* formats = nullptr);
    ~MyASIOManager() override;

    /** Restarts the streamer, then opens the driver (JACK client) as input
        and output with the channels at sampleRate and the server's buffer
        size. Returns noServerText without a JACK server, JUCE's error text,
        noDeviceText, rateMismatchText, or nothing on success (a change
        message follows). */
    juce::String openASIO (const juce::String& driverName, int numInputs, int numOutputs);

    /** Takes the running JACK server's rate as sampleRate (JACK runs at its
        own rate, whatever the settings chose for the other mode); keeps
        sampleRate without a server. Call before the card is made, which runs
        at sampleRate too. */
    void followServerRate();

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override;
};

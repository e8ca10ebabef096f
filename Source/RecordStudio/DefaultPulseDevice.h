#pragma once

#include "Platform/PulseContext.h"
#include "Platform/PulseStream.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <memory>

/** A device on the sound server's default source and/or default sink: a
    record stream, a playback stream, or both, two channels each way, 32-bit
    float. The streams name no device, so they go where the user's sound
    settings point and move with the default when it changes (while the engine
    runs the default source is the card's microphone zuvvad_mic).

    A mono source reaches the callback on both channels: the server remixes it
    into the stream's two.

    Its own thread drives the callback: with a record stream it waits for each
    block of input (input beyond eight blocks is dropped), without one it waits
    for room for a block in the playback stream. Opened and closed on the
    message thread. */
class DefaultPulseDevice : public juce::AudioIODevice,
                           private juce::Thread
{
public:
    DefaultPulseDevice (const juce::String& deviceName, const juce::String& typeName, bool withInput, bool withOutput);
    ~DefaultPulseDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override;

private:
    void run() override;
    void stopIoThread();
    /** Audio thread: waits for the next block; false when the thread should end. */
    bool waitForBlock (size_t blockBytes, bool& lost);

    const bool hasInput, hasOutput;

    std::unique_ptr<PulseContext> pulse;
    std::unique_ptr<PulseStream> record, playback;

    juce::String lastError;
    bool opened = false;
    double currentRate = 0;
    int blockFrames = 1024;
    juce::BigInteger activeInputs, activeOutputs;

    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::atomic<int> xruns { 0 };

    juce::AudioBuffer<float> inputBuffer, outputBuffer;
    juce::HeapBlock<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (DefaultPulseDevice)
};

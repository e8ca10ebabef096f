#pragma once

#include "RecordStudio/TakeThumbnail.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <memory>

/** Records a track's take: the device's input goes, block by block, into a
    threaded FLAC writer (44.1 kHz or whatever the device runs at, two
    channels, 16 bits) and into the take's thumbnail.

    The audio callback only copies: into the writer's FIFO (32768 samples) and
    the thumbnail. The writer moves the samples to the file on the "Audio
    Recorder Thread". The active-writer pointer is set and cleared under the
    writer lock, which the callback holds while it writes. A mono device's one
    channel is recorded into both channels of the take.

    startRecording and stop run on the message thread; the device callbacks on
    the recording device's thread. */
class AudioRecorder2 : public juce::AudioIODeviceCallback
{
public:
    static constexpr int fifoSamples = 32768;
    static constexpr int streamBufferBytes = 32768;

    explicit AudioRecorder2 (TakeThumbnail&);
    ~AudioRecorder2() override;

    /** Replaces the file with a new take and starts writing into it. False,
        with the reason in getLastError(), when the device reports no sample
        rate or the file cannot be created; nothing records then. */
    bool startRecording (const juce::File&);
    void stop();
    bool isRecording() const;
    juce::String getLastError() const { return lastError; }

    /** Blocks the FIFO had no room for since the take started (the writer fell behind). */
    juce::uint32 getDroppedBlocks() const noexcept { return droppedBlocks.load(); }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

    /** Audio thread: copies the input into the take; the outputs get silence. */
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;

private:
    TakeThumbnail& thumbnail;
    juce::TimeSliceThread backgroundThread { "Audio Recorder Thread" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    juce::AudioFormatWriter::ThreadedWriter* activeWriter = nullptr;
    std::atomic<double> sampleRate { 0.0 };
    juce::int64 nextSampleNum = 0;
    juce::CriticalSection writerLock;

    std::atomic<juce::uint32> droppedBlocks { 0 };
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (AudioRecorder2)
};

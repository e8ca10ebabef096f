#pragma once

#include "Engine/BacklogControl.h"
#include "Engine/PlaybackGovernor.h"
#include "Engine/SaodevHardware.h"
#include "Engine/SaodevStreams.h"
#include "Platform/PulseContext.h"
#include "Platform/RealtimeScheduling.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <memory>

/** The duplex device "SAODEV": a record stream on the chosen hardware source
    and a playback stream on the chosen hardware sink (never the card's own
    devices; chosen from the Pulse server's lists), two channels each way,
    32-bit float (SaodevStreams: PipeWire's own streams on PipeWire, else
    Pulse streams), in blocks of
    the buffer length the card's settings give (220, 441, 882 or 1764 frames).
    While the virtual card exists the device runs at the card's rate, like the
    card's driver did, so an engine asking for another rate sees the mismatch.

    Its own thread waits for each block of input, runs the callback and plays
    the result; the capture clock drives the device, and blocks of input that
    arrive in a lump run at least a quarter block apart. Latency stays bounded
    without cutting lumps, from what each stream holds by its own figures
    (no latency report from the server): input keeps the block being read,
    and a stall (more than stallMs) or a backlog that stood for windowMs is
    cut (BacklogControl); the output is a playback edge like the card's
    broadcast stream (PlaybackGovernor): a cushion ahead of a block, or the
    server's minimum request or smallestCushionMs if larger, grown a block at
    a time up to maxCushionBlocks where it runs dry, back after quietMs; a
    stall cut at once, a backlog that stood above the cushion, a block and
    the server's minimum request (its requests come in those steps) cut to
    the cushion; resampled a little to hold the cushion. On Pulse streams
    the capture clock is the microphone's and the output is read at the
    speakers' (a null sink's: the system clock); PipeWire's streams follow
    one graph, but where the graph skipped a cycle of the microphone and not
    of the speakers (a busy machine), the output would keep a quantum less
    from then on, until it ran dry.

    Created on the engine's worker thread; when the server or the hardware is
    missing, getLastError() says so from the start and open() fails with it. */
class MyASIOAudioIODevice : public juce::AudioIODevice,
                            private juce::Thread
{
public:
    static constexpr int stallMs = 100;     // a stream holding more was stalled
    static constexpr int windowMs = 1000;   // how long a backlog must stand before it goes
    static constexpr int maxCushionBlocks = 4;
    // The output's cushion is never shorter than this: at 220 frames (5 ms) a
    // one-block cushion ran dry within seconds on PulseAudio's timer-driven
    // sinks, each time a crackle in the speakers before it grew.
    static constexpr int smallestCushionMs = 10;
    // Without running dry for this long, the cushion shrinks a step. Each step
    // back may cost a run dry (a crackle): a minute keeps that rare where ten
    // seconds let a busy machine run dry every few seconds.
    static constexpr int quietMs = 60000;
    // Sinks that were idle stall now and then while they start: what the
    // output ran dry then is no reason for a larger cushion afterwards.
    static constexpr int startMs = 3000;
    // stop() waits this long at most for a block that runs the callback: a
    // hung plug-in must not hang the program that stops its device.
    static constexpr int callbackStopDeadlineMs = 2000;

    explicit MyASIOAudioIODevice (const juce::String& deviceName);
    ~MyASIOAudioIODevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    /** Hands the callback to the device's thread; the next block runs it. */
    void start (juce::AudioIODeviceCallback*) override;
    /** Takes the callback away, waits (callbackStopDeadlineMs at most) for a
        block that still runs it, then tells it it stopped. */
    void stop() override;
    /** A callback the device's thread runs instead of the one start() was
        given, while started: the engine's mix itself, without JUCE's
        manager in between (which takes its audio callback lock every block).
        Set it before start(), clear it after stop(). */
    void setDirectCallback (juce::AudioIODeviceCallback* c) noexcept { directCallback.store (c); }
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

    /** What went wrong with the timing since open. Any thread. */
    struct Counts
    {
        int droppedBlocks = 0;          // input or output cut by the latency control
        int callbackOverruns = 0;       // blocks whose callback took longer than the block lasts
        int lateInputs = 0;             // blocks of input that came over two blocks after the one before
        juce::uint32 inputOverruns = 0, outputUnderruns = 0;   // as the server reported them
    };
    Counts getCounts() const;

    /** How the device's thread got its priority (real-time or not). */
    RealtimeScheduling::Method getScheduling() const noexcept { return scheduling.load(); }

    /** Whether the open device runs on PipeWire's own streams (else Pulse streams). */
    bool usesPipeWireStreams() const noexcept { return pipeWireStreams; }

    /** The Pulse names of the hardware in use (empty when none). */
    juce::String getPlaybackDeviceName() const;
    juce::String getRecordDeviceName() const;

private:
    void run() override;
    void stopIoThread();

    std::unique_ptr<PulseContext> pulse;
    std::unique_ptr<SaodevStreams> streams;
    SaodevHardware hardware;
    int cardRate = 0;
    bool onPipeWire = false, pipeWireStreams = false;

    juce::String lastError;
    bool opened = false;
    double currentRate = 0;
    int blockFrames = 441;
    int outputCushionFrames = 441;   // the output's smallest cushion
    juce::BigInteger activeInputs, activeOutputs;

    // The hand-over of the callback to the device's thread, without a lock:
    // stop() clears callback and then waits, up to callbackStopDeadlineMs,
    // while inCallback says a block still runs one it took before.
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr }, directCallback { nullptr };
    std::atomic<bool> inCallback { false };
    bool runCallback (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs);
    std::atomic<int> xruns { 0 }, callbackOverruns { 0 }, lateInputs { 0 };
    std::atomic<RealtimeScheduling::Method> scheduling { RealtimeScheduling::Method::none };
    // The device thread's, set at open:
    BacklogControl inputBacklog;
    PlaybackGovernor outputGovernor;
    juce::HeapBlock<float> silence;  // the output's cushion, at its largest

    juce::AudioBuffer<float> inputBuffer, outputBuffer;
    juce::HeapBlock<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (MyASIOAudioIODevice)
};

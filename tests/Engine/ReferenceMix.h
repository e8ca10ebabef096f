#pragma once

#include "Engine/VAD.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

/** THE REFERENCE MIX: EngineDeviceManager::audioDeviceIOCallback as it was
    before it was tuned for speed, kept as the yardstick that the engine's mix
    must match bit for bit (output samples, queue bytes, meters). Do not
    optimise or "tidy" it: its plain per-step loops define the arithmetic.

    It holds the same state as the manager, as plain members the test sets
    directly, and its own streamer (never started) whose queues the test fills
    and drains. Any thread, one at a time. */
class ReferenceMix
{
public:
    ReferenceMix();

    /** One block, exactly as the untuned engine computed it. */
    void process (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples);

    VAD& getStreamer() noexcept { return streamer; }

    int musicVol = 100, notMixVol = 100, micVol = 100, monitorVol = 100, recVol = 100;
    int micBoost = 1, micChannelCopy = 0;
    bool earReturn = false, stereoMix = false, micClear = true;

    // Purification runs when both are set, ready and micClear, for blocks of denoiserBlockSize.
    juce::AudioProcessor* denoiserA = nullptr;
    juce::AudioProcessor* denoiserB = nullptr;
    bool denoiserReady = false;
    int denoiserBlockSize = 0;

    double micPeakLeft = 0.0, micPeakRight = 0.0;
    juce::Array<juce::AudioIODeviceCallback*> voiceCallbacks;

    static constexpr int scratchBytes = 90112;

private:
    void renderWithoutMix (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples);

    WakeSignal streamEvent;
    VAD streamer;
    std::vector<juce::int32> scratch;
    juce::MidiBuffer denoiserMidi;
    juce::AudioBuffer<float> micLeft, micRight;
    juce::AudioBuffer<float> musicBuffer, micBuffer, voiceBuffer, tempBuffer;
};

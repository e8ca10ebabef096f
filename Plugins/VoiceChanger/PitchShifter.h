// Zuvtone's voice-changer plug-in: real-time pitch and formant shifting.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include <memory>
#include <vector>

namespace RubberBand { class RubberBandStretcher; }

/** Pitch shift with formant control on rubberband's real-time R3 engine
    (short window, for a low delay), at any host block size with a fixed
    latency. The input is fed to the stretcher in chunks of a fixed size;
    what it returns goes through a FIFO, and every call returns exactly as
    many samples as it was given, getLatencySamples() behind the input
    (measured when the shifter is made).

    Made and prepared off the audio thread; setShift and process run on the
    audio thread without allocating or locking. */
class PitchShifter
{
public:
    PitchShifter (double sampleRate, int numChannels);
    ~PitchShifter();

    int getLatencySamples() const noexcept { return latency; }

    /** Pitch in semitones (-12..12) and formant shift in semitones (-12..12;
        0 keeps the voice's own formants). Audio thread. */
    void setShift (float semitones, float formantSemitones);

    /** Back to silence and the initial latency. */
    void reset();

    /** Audio thread: replaces channels[c][0..n) with the shifted signal. */
    void process (float* const* channels, int n);

private:
    void feedChunk();
    void collect();
    int measureLatency();

    static constexpr int chunkSize = 128;
    static constexpr int fifoSize = 1 << 15;

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    const double sampleRate;
    const int numChannels;
    int latency = 0;

    std::vector<std::vector<float>> inChunk;        // per channel, chunkSize
    int inFill = 0;
    std::vector<std::vector<float>> outFifo;        // per channel ring
    int readPos = 0, writePos = 0;                  // fifo positions (mod fifoSize)
    std::vector<std::vector<float>> retrieveBuffer; // per channel, scratch for retrieve
    std::vector<float*> pointers;
    int toDiscard = 0;
    float currentSemitones = 0.0f, currentFormant = 0.0f;
};

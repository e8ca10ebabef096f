// Zuvtone's de-noise plug-in: one channel of the de-noise chain.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include "NoiseSuppressor.h"

#include <memory>
#include <vector>

/** One audio channel through the noise suppressor at any host block size:
    samples are collected into the suppressor's frames (one frame of delay),
    each finished frame is suppressed and then passes a residual gate.

    The gate is the threshold: it follows the floor of what the suppressor
    leaves in the pauses and pulls frames that stay within `threshold x 12 dB`
    of that floor down by up to `threshold x 18 dB`, opening at once for a
    louder frame and closing over about 60 ms, so word tails are not cut.
    Threshold 0 switches it off.

    Made off the audio thread; process() runs on the audio thread and neither
    allocates nor locks. */
class DenoiseChannel
{
public:
    DenoiseChannel (std::unique_ptr<NoiseSuppressor> suppressor, double sampleRate);

    /** The delay of the output behind the input, in samples. */
    int getLatencySamples() const noexcept;

    /** Forgets everything heard (the next samples start from silence). */
    void reset();

    /** Audio thread: de-noises n samples in place with strength and
        threshold (0..1, read once per frame). */
    void process (float* samples, int n, float strength, float threshold);

private:
    void finishFrame (float strength, float threshold);

    std::unique_ptr<NoiseSuppressor> suppressor;
    const double sampleRate;
    const int frameSize;
    std::vector<float> input, output;
    int position = 0;

    // Residual gate.
    float floorDb = 0.0f;   // none heard yet
    float smoothDb = -100.0f;
    float gain = 1.0f;
    float releasePerSample;
    const int warmUpFramesAfterReset;
    int warmUpFrames = 0;
};

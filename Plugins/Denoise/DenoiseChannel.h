// Zuvtone's de-noise plug-in: one channel of the de-noise chain.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include "HighPass.h"
#include "NoiseSuppressor.h"
#include "VoiceDetector.h"

#include <array>
#include <memory>
#include <vector>

/** One audio channel through the de-noise chain at any host block size:
    - a voice high-pass (4th order at 65 Hz, below the lowest sung or spoken
      fundamental) takes away rumble, desk thumps and the bulk of brown noise;
      mixed in by the strength (at strength 0 the chain passes all);
    - samples are collected into the suppressor's frames (one frame of delay);
    - the VoiceDetector decides for each frame whether it is only noise;
    - the suppressor cleans the frame (learning the noise from noise frames);
    - a residual gate pulls what is left in the pauses further down.

    The gate is the threshold: it learns the level the suppressor leaves in
    noise frames and pulls frames that are not a voice and stay within
    `threshold x 12 dB` of that level down by up to `threshold x 18 dB`,
    opening at once for a louder frame or a voice and closing over about
    60 ms, so word tails are not cut. Threshold 0 switches it off.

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
    std::array<HighPass, 2> voiceHighPass;
    VoiceDetector detector;
    std::vector<float> input, output;
    int position = 0;

    // Residual gate.
    bool floorHeard = false;
    float floorDb = 0.0f;
    float smoothDb = -100.0f;
    float gain = 1.0f;
    float releasePerSample;
};

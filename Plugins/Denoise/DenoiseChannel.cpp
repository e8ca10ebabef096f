// Zuvtone's de-noise plug-in: one channel of the de-noise chain.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "DenoiseChannel.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float gateRangeDb = 12.0f;       // how far above the floor still counts as noise
    constexpr float gateDepthDb = 18.0f;       // extra attenuation at threshold 1
    constexpr float floorRiseDbPerSecond = 6.0f;
    constexpr float silenceDb = -90.0f;
    constexpr double warmUpSeconds = 0.1;
    constexpr double gateReleaseSeconds = 0.06;
}

DenoiseChannel::DenoiseChannel (std::unique_ptr<NoiseSuppressor> s, double rate)
    : suppressor (std::move (s)),
      sampleRate (rate),
      frameSize (suppressor->getFrameSize()),
      input ((size_t) frameSize, 0.0f),
      output ((size_t) frameSize, 0.0f),
      releasePerSample ((float) (1.0 / (gateReleaseSeconds * rate))),
      warmUpFramesAfterReset ((int) (warmUpSeconds * rate / frameSize) + 1)
{
    reset();
}

int DenoiseChannel::getLatencySamples() const noexcept
{
    return frameSize + suppressor->getDelaySamples();
}

void DenoiseChannel::reset()
{
    std::fill (input.begin(), input.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    position = 0;
    floorDb = 0.0f;
    smoothDb = -100.0f;
    warmUpFrames = warmUpFramesAfterReset;
    gain = 1.0f;
}

void DenoiseChannel::process (float* samples, int n, float strength, float threshold)
{
    for (int i = 0; i < n; ++i)
    {
        const auto in = samples[i];
        samples[i] = output[(size_t) position];
        input[(size_t) position] = in;

        if (++position == frameSize)
        {
            position = 0;
            finishFrame (strength, threshold);
        }
    }
}

void DenoiseChannel::finishFrame (float strength, float threshold)
{
    std::copy (input.begin(), input.end(), output.begin());
    suppressor->setDepth (strength);
    suppressor->processFrame (output.data());

    // The floor follows quiet frames down at once and creeps up slowly, so it
    // settles on what is left in the pauses, not on the voice. Digital
    // silence (a muted input, the start) says nothing about the noise.
    double energy = 0.0;
    for (auto s : output)
        energy += (double) s * s;

    const auto levelDb = (float) (10.0 * std::log10 (energy / frameSize + 1.0e-12));
    const auto frameSeconds = (float) (frameSize / sampleRate);
    // It tracks the level smoothed over a few frames: what the suppressor
    // leaves flickers by 15 dB from frame to frame. The suppressor's first
    // frames (it starts from silence) are no measure of the noise either.
    if (warmUpFrames > 0)
        --warmUpFrames;
    else if (levelDb > silenceDb)
    {
        smoothDb = smoothDb <= silenceDb ? levelDb : smoothDb + 0.3f * (levelDb - smoothDb);
        floorDb = smoothDb < floorDb ? smoothDb : std::min (smoothDb, floorDb + floorRiseDbPerSecond * frameSeconds);
    }

    threshold = std::clamp (threshold, 0.0f, 1.0f);
    const auto isNoise = threshold > 0.0f && levelDb < floorDb + threshold * gateRangeDb;
    const auto target = isNoise ? std::pow (10.0f, -threshold * gateDepthDb / 20.0f) : 1.0f;

    // Opens within the frame (a short fade, no click), closes slowly.
    const auto openStep = 1.0f / (float) frameSize;
    for (auto& s : output)
    {
        if (target > gain)
            gain = std::min (target, gain + openStep);
        else
            gain = std::max (target, gain - releasePerSample);

        s *= gain;
    }
}

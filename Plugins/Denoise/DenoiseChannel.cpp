// Zuvtone's de-noise plug-in: one channel of the de-noise chain.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "DenoiseChannel.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double voiceHighPassHz = 65.0;
    constexpr float gateRangeDb = 12.0f;       // how far above the floor still counts as noise
    constexpr float gateDepthDb = 18.0f;       // extra attenuation at threshold 1
    constexpr float floorRiseDbPerSecond = 6.0f;
    constexpr float silenceDb = -90.0f;
    constexpr double gateReleaseSeconds = 0.06;
}

DenoiseChannel::DenoiseChannel (std::unique_ptr<NoiseSuppressor> s, double rate)
    : suppressor (std::move (s)),
      sampleRate (rate),
      frameSize (suppressor->getFrameSize()),
      detector (rate, frameSize),
      input ((size_t) frameSize, 0.0f),
      output ((size_t) frameSize, 0.0f),
      releasePerSample ((float) (1.0 / (gateReleaseSeconds * rate)))
{
    // Butterworth, 4th order: two sections with the poles' Q.
    voiceHighPass[0].setCutoff (voiceHighPassHz, rate, 0.54119610);
    voiceHighPass[1].setCutoff (voiceHighPassHz, rate, 1.30656296);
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
    for (auto& f : voiceHighPass)
        f.reset();
    detector.reset();
    suppressor->reset();
    position = 0;
    floorHeard = false;
    floorDb = 0.0f;
    smoothDb = -100.0f;
    gain = 1.0f;
}

void DenoiseChannel::process (float* samples, int n, float strength, float threshold)
{
    for (int i = 0; i < n; ++i)
    {
        // The low cut deepens with the strength: at 0 the chain is transparent.
        const auto dry = samples[i];
        auto low = dry;
        for (auto& f : voiceHighPass)
            low = f.process (low);
        const auto in = dry + strength * (low - dry);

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
    detector.analyse (input.data());

    std::copy (input.begin(), input.end(), output.begin());
    suppressor->setDepth (strength);
    suppressor->processFrame (output.data(), detector.isNoise());

    double energy = 0.0;
    for (auto s : output)
        energy += (double) s * s;
    const auto levelDb = (float) (10.0 * std::log10 (energy / frameSize + 1.0e-12));

    // The gate's floor is what the suppressor leaves of the noise: learnt in
    // noise frames only, following them down at once and up slowly. It
    // tracks the level smoothed over a few frames (what the suppressor leaves
    // flickers by 15 dB from frame to frame); digital silence (a muted input)
    // says nothing about the noise.
    if (levelDb > silenceDb)
    {
        smoothDb = smoothDb <= silenceDb ? levelDb : smoothDb + 0.3f * (levelDb - smoothDb);
        if (detector.isNoise())
        {
            const auto frameSeconds = (float) (frameSize / sampleRate);
            floorDb = ! floorHeard || smoothDb < floorDb ? smoothDb
                                                          : std::min (smoothDb, floorDb + floorRiseDbPerSecond * frameSeconds);
            floorHeard = true;
        }
    }

    threshold = std::clamp (threshold, 0.0f, 1.0f);
    const auto isNoise = threshold > 0.0f && floorHeard && ! detector.isVoice()
                      && levelDb < floorDb + threshold * gateRangeDb;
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

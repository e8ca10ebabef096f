// Zuvtone's de-noise plug-in: telling the voice from the noise, frame by frame.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "VoiceDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double analysisTargetRate = 8000.0;   // enough for pitches up to 1 kHz
    constexpr double historySeconds = 0.048;         // nearly three periods of 60 Hz
    constexpr double lowestPitch = 60.0, highestPitch = 1000.0;
    constexpr float periodicThreshold = 0.6f;        // normalised autocorrelation
    constexpr float quietRangeDb = 6.0f;             // above the floor that still counts as a pause
    constexpr float silenceDb = -100.0f;
    constexpr double slotSeconds = 0.5;
    constexpr double voiceMemorySeconds = 3.0;       // how long the long floor window outlives a voice
    constexpr double steadySeconds = 0.25;
    constexpr double steadyPitchRange = 0.004;       // relative: tighter than any voice holds a pitch
    constexpr float unheard = std::numeric_limits<float>::max();
}

VoiceDetector::VoiceDetector (double rate, int size)
    : frameSize (size),
      decimation (std::max (1, (int) std::lround (rate / analysisTargetRate))),
      analysisRate (rate / decimation),
      minLag ((int) std::floor (analysisRate / highestPitch)),
      maxLag ((int) std::ceil (analysisRate / lowestPitch)),
      history ((size_t) std::lround (historySeconds * analysisRate), 0.0f),
      ordered (history.size(), 0.0f),
      framesPerSlot (std::max (1, (int) std::lround (slotSeconds * rate / size))),
      framesOfVoiceMemory ((int) std::lround (voiceMemorySeconds * rate / size)),
      recentPitches ((size_t) std::max (2, (int) std::lround (steadySeconds * rate / size)), 0.0)
{
    reset();
}

void VoiceDetector::reset()
{
    std::fill (history.begin(), history.end(), 0.0f);
    writePosition = 0;
    decimatorSum = 0.0f;
    decimatorCount = 0;
    lastDecimated = 0.0f;
    slotMinimum.fill (unheard);
    slot = 0;
    framesInSlot = 0;
    smoothedDb = -200.0f;
    framesSinceVoice = 0;
    std::fill (recentPitches.begin(), recentPitches.end(), 0.0);
    pitchPosition = 0;
    quiet = true;
    voice = false;
}

void VoiceDetector::analyse (const float* frame)
{
    double energy = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        energy += (double) frame[i] * frame[i];

        decimatorSum += frame[i];
        if (++decimatorCount == decimation)
        {
            // Averaged down to the analysis rate, then whitened by a first
            // difference: rumble and brown noise have no pitch, but without
            // it they correlate strongly at short lags.
            const auto decimated = decimatorSum / (float) decimation;
            history[(size_t) writePosition] = decimated - 0.97f * lastDecimated;
            lastDecimated = decimated;
            decimatorSum = 0.0f;
            decimatorCount = 0;
            if (++writePosition == (int) history.size())
                writePosition = 0;
        }
    }

    const auto levelDb = std::max (silenceDb, (float) (10.0 * std::log10 (energy / frameSize + 1.0e-20)));
    smoothedDb = smoothedDb < silenceDb ? levelDb : smoothedDb + 0.3f * (levelDb - smoothedDb);
    updateFloor (smoothedDb);

    // The slots of the window in use, newest first.
    const auto slotsInUse = framesSinceVoice >= framesOfVoiceMemory ? (int) std::lround (voiceMemorySeconds / slotSeconds)
                                                                   : floorSlots;
    auto floorDb = unheard;
    for (int i = 0; i < slotsInUse; ++i)
        floorDb = std::min (floorDb, slotMinimum[(size_t) ((slot - i + floorSlots) % floorSlots)]);
    quiet = smoothedDb < floorDb + quietRangeDb;

    double found = 0.0;
    const auto periodic = levelDb > silenceDb && periodicity (found) >= periodicThreshold;
    const auto pitch = periodic ? found : 0.0;

    recentPitches[(size_t) pitchPosition] = pitch;
    pitchPosition = (pitchPosition + 1) % (int) recentPitches.size();

    // A voice's pitch moves; only a machine holds one this still.
    auto lowest = std::numeric_limits<double>::max(), highest = 0.0;
    bool allPeriodic = true;
    for (auto p : recentPitches)
    {
        allPeriodic = allPeriodic && p > 0.0;
        lowest = std::min (lowest, p);
        highest = std::max (highest, p);
    }
    const auto steady = allPeriodic && highest - lowest < steadyPitchRange * lowest;
    voice = periodic && ! steady;
    framesSinceVoice = voice ? 0 : std::min (framesSinceVoice + 1, framesOfVoiceMemory);
}

void VoiceDetector::updateFloor (float levelDb)
{
    if (++framesInSlot > framesPerSlot)
    {
        framesInSlot = 1;
        slot = (slot + 1) % floorSlots;
        slotMinimum[(size_t) slot] = unheard;
    }
    slotMinimum[(size_t) slot] = std::min (slotMinimum[(size_t) slot], levelDb);
}

double VoiceDetector::periodicity (double& foundPitch) const
{
    const auto size = (int) history.size();
    for (int i = 0; i < size; ++i)
        ordered[(size_t) i] = history[(size_t) ((writePosition + i) % size)];

    const auto* x = ordered.data();
    const auto n = size - maxLag;
    double head = 0.0, tail = 0.0;
    for (int i = 0; i < n; ++i)
        head += (double) x[i] * x[i];
    for (int i = minLag; i < minLag + n; ++i)
        tail += (double) x[i] * x[i];

    if (head <= 1.0e-14 * n)
        return 0.0;

    // Normalised autocorrelation at every lag; the lag of the pitch is the
    // shortest one that comes close to the best (its multiples score as high).
    double correlation[2048];
    const auto lags = std::min (maxLag - minLag + 1, 2048);
    double best = 0.0;
    for (int k = 0; k < lags; ++k)
    {
        const auto lag = minLag + k;
        // Four partial sums: independent chains the processor overlaps.
        float sums[4] = {};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int j = 0; j < 4; ++j)
                sums[j] += x[i + j] * x[i + j + lag];
        for (; i < n; ++i)
            sums[0] += x[i] * x[i + lag];
        const auto sum = (double) sums[0] + sums[1] + sums[2] + sums[3];
        correlation[k] = sum / std::sqrt (head * tail + 1.0e-30);
        best = std::max (best, correlation[k]);
        tail += (double) x[lag + n] * x[lag + n] - (double) x[lag] * x[lag];
        tail = std::max (tail, 0.0);
    }

    for (int k = 1; k + 1 < lags; ++k)
    {
        const auto v = correlation[k];
        if (v >= 0.9 * best && v >= correlation[k - 1] && v >= correlation[k + 1])
        {
            const auto l = correlation[k - 1], r = correlation[k + 1];
            const auto denominator = l - 2.0 * v + r;
            const auto shift = denominator != 0.0 ? 0.5 * (l - r) / denominator : 0.0;
            foundPitch = analysisRate / (minLag + k + shift);
            return v;
        }
    }
    return 0.0;
}

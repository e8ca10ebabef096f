#include "Loudness/TruePeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    int nextPowerOfTwo (int v)
    {
        int p = 1;
        while (p < v)
            p <<= 1;
        return p;
    }

    float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
}

TruePeakLimiter::TruePeakLimiter()
{
    // Windowed sinc for the three in-between phases; each phase sums to 1 so
    // that a steady signal comes out at its own level.
    constexpr int taps = 2 * interpolationHalfLength;
    tapBound = 1.0f;
    for (int phase = 1; phase < oversampling; ++phase)
    {
        const auto fraction = (double) phase / oversampling;
        double sum = 0.0;
        double coefficients[taps];
        for (int i = 0; i < taps; ++i)
        {
            // Tap i weighs sample s + m with m = i - H + 1; the point lies at s + fraction.
            const auto t = fraction - (double) (i - interpolationHalfLength + 1);
            const auto sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
            const auto w = std::cos (pi * t / (2.0 * (interpolationHalfLength + 1)));
            coefficients[i] = sinc * w * w;
            sum += coefficients[i];
        }

        double absoluteSum = 0.0;
        for (int i = 0; i < taps; ++i)
        {
            phaseTaps[phase - 1][i] = (float) (coefficients[i] / sum);
            absoluteSum += std::abs (coefficients[i] / sum);
        }
        tapBound = std::max (tapBound, (float) absoluteSum * 1.001f);
    }

    prepare (48000.0);
}

void TruePeakLimiter::prepare (double sampleRate)
{
    window = std::max (1, (int) std::lround (lookAheadSeconds * sampleRate));
    latency = interpolationHalfLength + window - 1;
    releaseCoefficient = 1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate));

    const auto historySize = nextPowerOfTwo (2 * interpolationHalfLength + 2);
    historyLeft.assign ((size_t) historySize, 0.0f);
    historyRight.assign ((size_t) historySize, 0.0f);
    historyMask = historySize - 1;

    const auto delaySize = nextPowerOfTwo (latency + 1);
    delayLeft.assign ((size_t) delaySize, 0.0f);
    delayRight.assign ((size_t) delaySize, 0.0f);
    delayMask = delaySize - 1;

    const auto queueSize = nextPowerOfTwo (window + 1);
    queueGain.assign ((size_t) queueSize, 1.0f);
    queueTime.assign ((size_t) queueSize, 0);
    queueMask = queueSize - 1;

    boxValues.assign ((size_t) window, 1.0f);
    reset();
}

void TruePeakLimiter::reset() noexcept
{
    std::fill (historyLeft.begin(), historyLeft.end(), 0.0f);
    std::fill (historyRight.begin(), historyRight.end(), 0.0f);
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    std::fill (boxValues.begin(), boxValues.end(), 1.0f);
    position = 0;
    time = 0;
    queueHead = queueTail = 0;
    released = 1.0f;
    boxIndex = 0;
    boxSum = (double) window;
    previousIntervalPeak = 0.0f;
    idleSamples = window + interpolationHalfLength + 2;
    quietRun = 2 * interpolationHalfLength;
}

float TruePeakLimiter::intervalPeak (const float* history, std::int64_t newest) const noexcept
{
    // The in-between values of the interval (s, s + 1), s = newest - H.
    constexpr int taps = 2 * interpolationHalfLength;
    float samples[taps];
    for (int i = 0; i < taps; ++i)
        samples[i] = history[(newest - taps + 1 + i) & historyMask];

    float peak = 0.0f;
    for (int phase = 0; phase < oversampling - 1; ++phase)
    {
        float v = 0.0f;
        for (int i = 0; i < taps; ++i)
            v += phaseTaps[phase][i] * samples[i];
        peak = std::max (peak, std::abs (v));
    }
    return peak;
}

void TruePeakLimiter::processSample (float& left, float& right, float ceiling) noexcept
{
    const auto p = position;
    historyLeft[(size_t) (p & historyMask)] = left;
    historyRight[(size_t) (p & historyMask)] = right;
    delayLeft[(size_t) (p & delayMask)] = left;
    delayRight[(size_t) (p & delayMask)] = right;
    quietRun = std::max (std::abs (left), std::abs (right)) * tapBound < ceiling ? quietRun + 1 : 0;

    // The peak around sample s = p - H: itself and the intervals on both sides.
    const auto s = p - interpolationHalfLength;
    const auto nextInterval = std::max (intervalPeak (historyLeft.data(), p), intervalPeak (historyRight.data(), p));
    const auto here = std::max ({ std::abs (historyLeft[(size_t) (s & historyMask)]),
                                  std::abs (historyRight[(size_t) (s & historyMask)]),
                                  previousIntervalPeak, nextInterval });
    previousIntervalPeak = nextInterval;
    const auto needed = here > ceiling ? ceiling / here : 1.0f;

    // The smallest needed gain of the window.
    while (queueTail != queueHead && queueGain[(size_t) ((queueTail - 1) & queueMask)] >= needed)
        --queueTail;
    queueGain[(size_t) (queueTail & queueMask)] = needed;
    queueTime[(size_t) (queueTail & queueMask)] = time;
    ++queueTail;
    while (queueTime[(size_t) (queueHead & queueMask)] <= time - window)
        ++queueHead;
    const auto held = queueGain[(size_t) (queueHead & queueMask)];

    released = std::min (held, (float) (released + (1.0 - released) * releaseCoefficient));
    if (released > 0.99999f && held >= 1.0f)
        released = 1.0f;
    idleSamples = released == 1.0f ? idleSamples + 1 : 0;

    boxSum += (double) released - (double) boxValues[(size_t) boxIndex];
    boxValues[(size_t) boxIndex] = released;
    boxIndex = boxIndex + 1 == window ? 0 : boxIndex + 1;
    const auto gain = std::min (1.0f, (float) (boxSum / window));

    const auto out = p - latency;
    left = delayLeft[(size_t) (out & delayMask)] * gain;
    right = delayRight[(size_t) (out & delayMask)] * gain;
    lowestGain = std::min (lowestGain, gain);

    ++position;
    ++time;
}

void TruePeakLimiter::process (float* left, float* right, int n) noexcept
{
    const auto on = enabled.load (std::memory_order_relaxed);
    const auto ceiling = dbToGain (ceilingDb.load (std::memory_order_relaxed) - safetyMarginDb);

    float blockPeak = 0.0f;
    for (int k = 0; k < n; ++k)
        blockPeak = std::max ({ blockPeak, std::abs (left[k]), std::abs (right[k]) });

    const auto idle = idleSamples >= window + interpolationHalfLength + 2 && quietRun >= 2 * interpolationHalfLength;
    if (! on || (idle && blockPeak * tapBound < ceiling))
    {
        // Nothing can reach the ceiling: the block is only delayed; the gain
        // stays at rest (as the full path would leave it).
        for (int k = 0; k < n; ++k)
        {
            const auto p = position + k;
            historyLeft[(size_t) (p & historyMask)] = left[k];
            historyRight[(size_t) (p & historyMask)] = right[k];
            delayLeft[(size_t) (p & delayMask)] = left[k];
            delayRight[(size_t) (p & delayMask)] = right[k];
            left[k] = delayLeft[(size_t) ((p - latency) & delayMask)];
            right[k] = delayRight[(size_t) ((p - latency) & delayMask)];
        }
        position += n;
        time += n;

        if (! on || idle)
        {
            queueHead = queueTail = 0;
            released = 1.0f;
            std::fill (boxValues.begin(), boxValues.end(), 1.0f);
            boxSum = (double) window;
            previousIntervalPeak = 0.0f;
            idleSamples = window + interpolationHalfLength + 2;
            quietRun = blockPeak * tapBound < ceiling ? quietRun + n : 0;
        }
        return;
    }

    lowestGain = 1.0f;
    for (int k = 0; k < n; ++k)
        processSample (left[k], right[k], ceiling);

    if (lowestGain < 1.0f)
    {
        auto current = smallestGain.load (std::memory_order_relaxed);
        while (lowestGain < current && ! smallestGain.compare_exchange_weak (current, lowestGain, std::memory_order_relaxed))
        {
        }
    }
}

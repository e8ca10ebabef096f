/*
 * Delays a stereo signal by a fixed number of samples and turns it down ahead of peaks that would
 * pass the ceiling. The constructor builds the interpolator's taps and their bound; prepare sizes
 * the rings and clears them through reset. For each block process picks one of two paths:
 * delayOnly, which copies through the delay rings, or processSample, which finds the peak, then
 * holds, releases and averages the gain. Both paths fill the same rings and the position advances
 * alike, so blocks can switch between them without a break in the audio.
 */
#include "Loudness/TruePeakLimiter.h"

#include <algorithm>
#include <cstring>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Sizes are powers of two so that a mask can replace the modulo, for negative positions too.
    // 54 gives 64, and 64 stays 64.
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
            // The squared cosine would reach zero at |t| = 7; t stays within 5.75 here, so every
            // tap keeps some weight.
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
        // No interpolated value can exceed the largest sample times this sum, which lets process
        // rule out a peak without interpolating. The factor 1.001 leaves room for rounding.
        tapBound = std::max (tapBound, (float) absoluteSum * 1.001f);
    }

    prepare (48000.0);
}

void TruePeakLimiter::prepare (double sampleRate)
{
    window = std::max (1, (int) std::lround (lookAheadSeconds * sampleRate));
    // At 48 kHz the window is 48 samples and the latency 6 + 48 - 1 = 53. The delay ring must hold
    // the newest sample and the one 53 back, so it gets 64 places.
    latency = interpolationHalfLength + window - 1;
    inverseWindow = 1.0 / window;
    releaseCoefficient = 1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate));

    // Each sample is written twice, half a buffer apart, so that the
    // interpolator's window always lies in one piece.
    historySize = nextPowerOfTwo (2 * interpolationHalfLength + 2);
    historyLeft.assign ((size_t) historySize * 2, 0.0f);
    historyRight.assign ((size_t) historySize * 2, 0.0f);
    historyMask = historySize - 1;

    delaySize = nextPowerOfTwo (latency + 1);
    delayLeft.assign ((size_t) delaySize, 0.0f);
    delayRight.assign ((size_t) delaySize, 0.0f);
    delayMask = delaySize - 1;
    spareLeft.assign ((size_t) std::max (latency, historySize), 0.0f);
    spareRight.assign ((size_t) std::max (latency, historySize), 0.0f);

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
    // Both counters start at their thresholds, as the rings hold silence and the gain rests at 1:
    // a quiet first block can be copied at once.
    idleSamples = window + interpolationHalfLength + 2;
    quietRun = 2 * interpolationHalfLength;
}

float TruePeakLimiter::intervalPeak (const float* history, std::int64_t newest) const noexcept
{
    // The in-between values of the interval (s, s + 1), s = newest - H.
    constexpr int taps = 2 * interpolationHalfLength;
    // The start index is at most 15 and 12 samples are read, which fits the doubled ring of 32
    // without wrapping.
    const auto* samples = history + ((newest - taps + 1) & historyMask);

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
    const auto h = (size_t) (p & historyMask);
    historyLeft[h] = historyLeft[h + (size_t) historySize] = left;
    historyRight[h] = historyRight[h + (size_t) historySize] = right;
    delayLeft[(size_t) (p & delayMask)] = left;
    delayRight[(size_t) (p & delayMask)] = right;
    quietRun = std::max (std::abs (left), std::abs (right)) * tapBound < ceiling ? quietRun + 1 : 0;

    // The peak around sample s = p - H: itself and the intervals on both sides.
    const auto s = p - interpolationHalfLength;
    // With the interpolator's whole window quiet, its values are too.
    const auto nextInterval = quietRun >= 2 * interpolationHalfLength
                                ? 0.0f
                                : std::max (intervalPeak (historyLeft.data(), p), intervalPeak (historyRight.data(), p));
    const auto here = std::max ({ std::abs (historyLeft[(size_t) (s & historyMask)]),
                                  std::abs (historyRight[(size_t) (s & historyMask)]),
                                  previousIntervalPeak, nextInterval });
    previousIntervalPeak = nextInterval;
    // A peak of 1.6 under a ceiling of 0.8 needs a gain of 0.5.
    const auto needed = here > ceiling ? ceiling / here : 1.0f;

    // The smallest needed gain of the window.
    while (queueTail != queueHead && queueGain[(size_t) ((queueTail - 1) & queueMask)] >= needed)
        --queueTail;
    // Older entries with an equal or larger gain can no longer be the minimum and are gone, so
    // gains rise from head to tail: 0.5, 0.8, 0.9 with a needed 0.7 becomes 0.5, 0.7.
    queueGain[(size_t) (queueTail & queueMask)] = needed;
    queueTime[(size_t) (queueTail & queueMask)] = time;
    ++queueTail;
    // The entry just added carries the current time, so this stops before the queue is empty.
    while (queueTime[(size_t) (queueHead & queueMask)] <= time - window)
        ++queueHead;
    const auto held = queueGain[(size_t) (queueHead & queueMask)];

    // The gain drops to the held value at once but climbs back exponentially.
    released = std::min (held, (float) (released + (1.0 - released) * releaseCoefficient));
    // The climb only approaches 1, and idleSamples counts exact ones, so the last bit is snapped.
    if (released > 0.99999f && held >= 1.0f)
        released = 1.0f;
    idleSamples = released == 1.0f ? idleSamples + 1 : 0;

    boxSum += (double) released - (double) boxValues[(size_t) boxIndex];
    boxValues[(size_t) boxIndex] = released;
    boxIndex = boxIndex + 1 == window ? 0 : boxIndex + 1;
    const auto gain = std::min (1.0f, (float) (boxSum * inverseWindow));

    // At 48 kHz sample s is judged at position s + 6 and leaves at s + 53. The 48 gains averaged
    // by then are those of s + 6 to s + 53, all held at or below what s needs. Changing the window
    // or the latency alone breaks this match.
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
    // Read once, so the whole block uses one ceiling. -1.0 dBTP less the margin is -1.2 dB, a gain
    // of about 0.871.
    const auto ceiling = dbToGain (ceilingDb.load (std::memory_order_relaxed) - safetyMarginDb);

    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        peakLeft = std::max (peakLeft, std::abs (left[k]));
        peakRight = std::max (peakRight, std::abs (right[k]));
    }
    const auto blockPeak = std::max (peakLeft, peakRight);

    // The averaging window must hold nothing but ones and the interpolator no loud sample, or
    // skipping the full path would change the gain.
    const auto idle = idleSamples >= window + interpolationHalfLength + 2 && quietRun >= 2 * interpolationHalfLength;
    if (! on || (idle && blockPeak * tapBound < ceiling))
    {
        // Nothing can reach the ceiling: the block is only delayed; the gain
        // stays at rest (as the full path would leave it).
        delayOnly (left, delayLeft.data(), historyLeft.data(), spareLeft.data(), n);
        delayOnly (right, delayRight.data(), historyRight.data(), spareRight.data(), n);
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
        // takeSmallestGain may swap in 1 at any moment. A failed exchange reloads current, and the
        // loop ends once the stored value is as low as this block's.
        while (lowestGain < current && ! smallestGain.compare_exchange_weak (current, lowestGain, std::memory_order_relaxed))
        {
        }
    }
}

namespace
{
    /** Copies count values between a ring (size a power of two) and a plain array, in up to two pieces. */
    void fromRing (const float* ring, int size, std::int64_t at, float* out, int count)
    {
        // With size 64, start 60 and count 10, four values come from the end and six from the
        // front. Count must not exceed size.
        const auto start = (int) (at & (size - 1));
        const auto first = std::min (count, size - start);
        std::memcpy (out, ring + start, sizeof (float) * (size_t) first);
        std::memcpy (out + first, ring, sizeof (float) * (size_t) (count - first));
    }

    void toRing (float* ring, int size, std::int64_t at, const float* in, int count)
    {
        const auto start = (int) (at & (size - 1));
        const auto first = std::min (count, size - start);
        std::memcpy (ring + start, in, sizeof (float) * (size_t) first);
        std::memcpy (ring, in + first, sizeof (float) * (size_t) (count - first));
    }
}

void TruePeakLimiter::delayOnly (float* x, float* delay, float* history, float* spare, int n) noexcept
{
    // The interpolator's history: the newest samples, in both halves.
    const auto kept = std::min (n, historySize);
    // Older samples of a long block would be overwritten in the ring anyway.
    for (int k = n - kept; k < n; ++k)
    {
        const auto h = (size_t) ((position + k) & historyMask);
        history[h] = history[h + (size_t) historySize] = x[k];
    }

    // out[k] = the input latency samples earlier: the ring's tail first, then the block itself.
    const auto L = latency;
    if (n >= L)
    {
        // The block's last samples are saved before the shift overwrites them, and the ring is
        // read before they are stored in it.
        std::memcpy (spare, x + n - L, sizeof (float) * (size_t) L);
        std::memmove (x + L, x, sizeof (float) * (size_t) (n - L));
        fromRing (delay, delaySize, position - L, x, L);
        toRing (delay, delaySize, position + n - L, spare, L);
    }
    else
    {
        // A block shorter than the latency is replaced entirely from the ring, so its input is
        // saved first.
        std::memcpy (spare, x, sizeof (float) * (size_t) n);
        fromRing (delay, delaySize, position - L, x, n);
        toRing (delay, delaySize, position, spare, n);
    }
}

#include "Engine/DriftCompensator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // The control: a level error of 10 ms asks for 0.5% at once (it goes in
    // about two seconds), and the integral learns the standing difference of
    // the clocks, critically damped, in about fifteen seconds.
    constexpr double proportional = 0.5;       // per second of error
    constexpr double integralGain = 0.0625;    // per second of error, per second
    constexpr double averageSeconds = 1.0;
    // The integral learns only near the target: far from it the level is a
    // start, a stall or a run dry, which say nothing of the clocks.
    constexpr double learningBand = 0.005;     // seconds of error

    constexpr float fromInt = 1.0f / 2147483648.0f;

    float toFloat (std::int32_t sample) noexcept { return (float) sample * fromInt; }
    float toFloat (float sample) noexcept { return sample; }

    template <typename Sample>
    Sample fromFloat (float value) noexcept;

    template <>
    std::int32_t fromFloat (float value) noexcept
    {
        const auto scaled = (double) value * 2147483648.0;
        return (std::int32_t) std::clamp (std::lround (scaled), (long) INT32_MIN, (long) INT32_MAX);
    }

    template <>
    float fromFloat (float value) noexcept { return value; }

    float cubic (float p0, float p1, float p2, float p3, float t) noexcept
    {
        return p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
    }
}

void DriftCompensator::prepare (int sampleRate, int numChannels, int maxFrames)
{
    rate = std::max (1, sampleRate);
    channels = std::max (1, numChannels);
    capacity = std::max (1, maxFrames);
    work.assign ((size_t) ((history + capacity) * channels), 0.0f);
    reset();
}

void DriftCompensator::reset() noexcept
{
    average = integral = correction = 0;
    averaging = resampling = false;
    position = history;
    std::fill (work.begin(), work.end(), 0.0f);
}

void DriftCompensator::observe (double queuedFrames, double targetFrames, int blockFrames) noexcept
{
    if (rate == 0 || blockFrames <= 0)
        return;

    const auto error = (queuedFrames - targetFrames) / rate;
    const auto seconds = (double) blockFrames / rate;
    if (! averaging)
    {
        average = error;
        averaging = true;
    }
    else
    {
        average += std::min (1.0, seconds / averageSeconds) * (error - average);
    }

    const auto integralLimit = maxCorrection / integralGain;
    if (learnsDrift && std::abs (average) < learningBand)
        integral = std::clamp (integral + average * seconds, -integralLimit, integralLimit);
    correction = std::clamp (-(proportional * average + integralGain * integral), -maxCorrection, maxCorrection);
}

int DriftCompensator::getMaxOutputFrames (int inputFrames) const noexcept
{
    return (int) std::ceil (inputFrames * (1.0 + maxCorrection)) + history;
}

int DriftCompensator::process (const std::int32_t* input, int frames, std::int32_t* output) noexcept
{
    return resample (input, frames, output);
}

int DriftCompensator::process (const float* input, int frames, float* output) noexcept
{
    return resample (input, frames, output);
}

template <typename Sample>
int DriftCompensator::resample (const Sample* input, int frames, Sample* output) noexcept
{
    if (frames <= 0 || channels == 0)
        return 0;

    const auto samples = (size_t) (frames * channels);
    if (frames > capacity || (! resampling && correction == 0.0))
    {
        // As it is; the history still follows, so that resampling can start
        // on the next block without a seam.
        std::memcpy (output, input, samples * sizeof (Sample));
        const auto kept = std::min (frames, history);
        const auto keptSamples = (size_t) (kept * channels);
        std::memmove (work.data(), work.data() + keptSamples, (size_t) ((history - kept) * channels) * sizeof (float));
        for (size_t s = 0; s < keptSamples; ++s)
            work[(size_t) ((history - kept) * channels) + s] = toFloat (input[samples - keptSamples + s]);
        return frames;
    }

    if (! resampling)
    {
        resampling = true;
        position = history;   // the block's first frame comes out first, as it is
    }

    auto* block = work.data() + history * channels;
    for (size_t s = 0; s < samples; ++s)
        block[s] = toFloat (input[s]);

    // Each output frame needs the frame before its position and two after.
    const auto step = 1.0 / (1.0 + correction);
    const auto last = history + frames - 1;
    int written = 0;
    while ((int) position + 2 <= last)
    {
        const auto index = (int) position;
        const auto t = (float) (position - index);
        const auto* p = work.data() + (index - 1) * channels;
        for (int c = 0; c < channels; ++c)
            output[written * channels + c] = fromFloat<Sample> (cubic (p[c], p[channels + c], p[2 * channels + c], p[3 * channels + c], t));
        ++written;
        position += step;
    }

    position -= frames;
    std::memmove (work.data(), work.data() + frames * channels, (size_t) (history * channels) * sizeof (float));
    return written;
}

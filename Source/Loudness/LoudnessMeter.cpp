/*
 * Wraps a libebur128 state so that callers get plain float readings. Frames go in through
 * addFrames, and each getter asks the library for its figure and turns it into a finite number.
 * When the library gives no state, feeding does nothing and the getters return minusInfinity, so
 * callers need isValid to tell that from silence.
 */
#include "Loudness/LoudnessMeter.h"

#include <ebur128.h>
#include <algorithm>
#include <cmath>

namespace
{
    float toReading (double lufs)
    {
        return std::isfinite (lufs) ? (float) lufs : LoudnessMeter::minusInfinity;
    }

    float gainToDb (double gain)
    {
        // The logarithm needs a gain above zero; 0.5 gives about -6.02 dB.
        return gain > 0.0 ? (float) (20.0 * std::log10 (gain)) : LoudnessMeter::minusInfinity;
    }
}

struct LoudnessMeter::State
{
    explicit State (ebur128_state* s) : st (s) {}
    ~State() { ebur128_destroy (&st); }
    ebur128_state* st;
};

LoudnessMeter::LoudnessMeter (double sampleRate, int channels) : rate (sampleRate), numChannels (channels)
{
    reset (sampleRate);
}

// Defaulted here, where State is a complete type, because unique_ptr has to delete it.
LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::reset()
{
    reset (rate);
}

void LoudnessMeter::reset (double sampleRate)
{
    rate = sampleRate;
    // The old state goes first, so after a failed init the pointer is null and no earlier
    // measurement lives on.
    state.reset();
    if (auto* st = ebur128_init ((unsigned int) numChannels, (unsigned long) std::lround (sampleRate),
                                 EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK))
        state = std::make_unique<State> (st);
}

void LoudnessMeter::addFrames (const float* interleaved, size_t frames)
{
    if (state != nullptr && frames > 0)
        ebur128_add_frames_float (state->st, interleaved, frames);
}

float LoudnessMeter::getMomentary() const
{
    // Preset to silence, which stays the reading when there is no state.
    double v = -HUGE_VAL;
    if (state != nullptr)
        ebur128_loudness_momentary (state->st, &v);
    return toReading (v);
}

float LoudnessMeter::getShortTerm() const
{
    double v = -HUGE_VAL;
    if (state != nullptr)
        ebur128_loudness_shortterm (state->st, &v);
    return toReading (v);
}

float LoudnessMeter::getIntegrated() const
{
    double v = -HUGE_VAL;
    if (state != nullptr)
        ebur128_loudness_global (state->st, &v);
    return toReading (v);
}

float LoudnessMeter::largestPeak (bool recent) const
{
    double peak = 0.0;
    // Channels are compared as linear gains, and only the largest is turned into dB.
    for (int c = 0; state != nullptr && c < numChannels; ++c)
    {
        double v = 0.0;
        const auto result = recent ? ebur128_prev_true_peak (state->st, (unsigned int) c, &v)
                                   : ebur128_true_peak (state->st, (unsigned int) c, &v);
        if (result == EBUR128_SUCCESS)
            peak = std::max (peak, v);
    }
    return gainToDb (peak);
}

float LoudnessMeter::getTruePeak() const        { return largestPeak (false); }
float LoudnessMeter::getRecentTruePeak() const  { return largestPeak (true); }

/*
 * Shapes the outgoing stereo mix with a gain and a limiter, and measures a copy of it to steer
 * that same gain. The loop runs over two sides: process() writes chunks to the ring,
 * measurePending() drains them into measure(), and the gain stored there is what a later process()
 * ramps to. The sides share only atomics and the ring, apart from the buffers that sizeFor()
 * replaces, so sizeFor() must run while neither side works.
 */
#include "Loudness/BroadcastLoudness.h"

#include <cmath>

namespace
{
    // At 48000 Hz the ring is asked to hold 48000 stereo frames, 384000 bytes, about fifty drain
    // intervals of slack for a late meter thread.
    constexpr double ringSeconds = 1.0;
    constexpr int drainIntervalMs = 20;

    float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
    float gainToDb (float gain) { return gain > 0.0f ? 20.0f * std::log10 (gain) : LoudnessMeter::minusInfinity; }
}

BroadcastLoudness::BroadcastLoudness() : juce::Thread ("loudness meter")
{
    // Matches limiterOn, which starts false. The sizing that follows gives chunkFrames a value
    // above zero, without which the loop in process() would not advance.
    limiter.setEnabled (false);
    sizeFor (48000.0, 512);
}

BroadcastLoudness::~BroadcastLoudness()
{
    stop();
}

void BroadcastLoudness::prepare (double sampleRate, int blockSize, bool withMeterThread)
{
    // The meter thread reads the ring and the drained buffer, so it has to end before sizeFor()
    // replaces them.
    stop();
    sizeFor (sampleRate, blockSize);
    if (withMeterThread)
        startThread (juce::Thread::Priority::low);
}

void BroadcastLoudness::sizeFor (double sampleRate, int blockSize)
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    chunkFrames = juce::jmax (64, blockSize);
    interleaved.assign ((size_t) chunkFrames * 2, 0.0f);
    ring.allocate ((size_t) (rate * ringSeconds) * 2 * sizeof (float));
    drained.assign ((size_t) (rate * ringSeconds) * 2, 0.0f);
    limiter.prepare (rate);
    // Starts at the gain already wanted, so the first block after a restart has no ramp. The
    // target itself is not reset and carries on from its last gain.
    appliedGain = targetGain.load();

    meter.reset (rate);
    framesToNextStep = (size_t) std::lround (rate * LoudnessTarget::blockSeconds);
    measuredFrames.store (0);
}

void BroadcastLoudness::stop()
{
    // Also wakes the thread from its wait in run(), so it need not sleep out the interval.
    stopThread (2000);
}

bool BroadcastLoudness::process (float* voiceLeft, float* voiceRight, const float* musicLeft, const float* musicRight,
                                 float level, int n) noexcept
{
    // Loaded once, so that all chunks of this block head for the same gain even if the meter
    // thread stores a new one meanwhile.
    const auto gain = targetGain.load (std::memory_order_relaxed);
    const auto shapes = shapesBroadcast();
    const auto measure = measuring.load (std::memory_order_relaxed);
    if (! shapes && ! measure)
        return false;

    // The interleaved buffer holds chunkFrames frames, so a longer block is split: 1000 frames
    // with chunks of 512 go as 512 and 488.
    for (int start = 0; start < n; start += chunkFrames)
    {
        const auto count = juce::jmin (chunkFrames, n - start);
        auto* left = voiceLeft + start;
        auto* right = voiceRight + start;
        const auto* addLeft = musicLeft != nullptr ? musicLeft + start : nullptr;
        const auto* addRight = musicRight != nullptr ? musicRight + start : nullptr;

        if (shapes)
        {
            // The broadcast at its level, the target's gain ramped over the
            // block, then the limiter: the bus becomes what is sent.
            const auto from = appliedGain * level / 100.0f;
            // At level 100, going from gain 1.0 to 0.5 over 500 frames gives a delta of -0.001:
            // the first frame gets 0.999 and the last one 0.5. Later chunks of the block have a
            // delta of 0.
            const auto delta = (gain * level / 100.0f - from) / (float) count;
            if (addLeft != nullptr && addRight != nullptr)
                for (int k = 0; k < count; ++k)
                {
                    const auto g = from + delta * (float) (k + 1);
                    left[k] = (left[k] + addLeft[k]) * g;
                    right[k] = (right[k] + addRight[k]) * g;
                }
            else
                for (int k = 0; k < count; ++k)
                {
                    const auto g = from + delta * (float) (k + 1);
                    left[k] *= g;
                    right[k] *= g;
                }
            // Keeps shapesBroadcast() true until a ramp back to 1.0 is done, so the gain does not
            // jump when the stage drops out.
            appliedGain = gain;

            limiter.process (left, right, count);

            if (measure)
            {
                auto* out = interleaved.data();
                for (int k = 0; k < count; ++k)
                {
                    out[2 * k] = left[k];
                    out[2 * k + 1] = right[k];
                }
            }
        }
        else if (measure)
        {
            // Measured only: what the mix will send (to the meter's precision).
            const auto factor = level / 100.0f;
            auto* out = interleaved.data();
            if (addLeft != nullptr && addRight != nullptr)
                for (int k = 0; k < count; ++k)
                {
                    out[2 * k] = factor * (left[k] + addLeft[k]);
                    out[2 * k + 1] = factor * (right[k] + addRight[k]);
                }
            else
                for (int k = 0; k < count; ++k)
                {
                    out[2 * k] = factor * left[k];
                    out[2 * k + 1] = factor * right[k];
                }
        }

        const auto bytes = (size_t) count * 2 * sizeof (float);
        // A chunk goes in whole or not at all, which keeps left and right in step for the reader.
        if (measure && ring.capacity() - ring.size() >= bytes)
            ring.write (interleaved.data(), bytes);
    }

    return shapes;
}

BroadcastLoudness::Reading BroadcastLoudness::getReading() noexcept
{
    Reading r;
    r.momentary = momentary.load();
    r.shortTerm = shortTerm.load();
    r.integrated = integrated.load();
    r.truePeak = truePeak.load();
    r.targetGainDb = gainDb.load();
    // Taken, not just read: each call covers the time since the one before, so two callers would
    // share the reductions between them.
    r.limiterGainDb = gainToDb (limiter.takeSmallestGain());
    return r;
}

void BroadcastLoudness::measure (const float* frames, size_t count)
{
    // Fed in pieces that end on the target's 100 ms steps.
    while (count > 0)
    {
        // With 4800 frames to the step and 6000 given, pieces of 4800 and 1200 are fed, and 3600
        // remain to the next step. The remainder carries over between calls.
        const auto piece = juce::jmin (count, framesToNextStep);
        meter.addFrames (frames, piece);
        frames += piece * 2;
        count -= piece;
        framesToNextStep -= piece;
        measuredFrames.fetch_add ((juce::int64) piece);

        if (framesToNextStep == 0)
        {
            framesToNextStep = (size_t) std::lround (rate * LoudnessTarget::blockSeconds);

            // The target looks at the broadcast before its own gain.
            target.setTarget (targetLufs.load());
            const auto out = meter.getMomentary();
            // The meter hears the gain already applied: -20 measured with +4 dB in use means -24
            // before it. Without this the target would chase its own changes. The mark for silence
            // is passed on unchanged.
            const auto before = out > LoudnessMeter::minusInfinity ? out - target.getGainDb() : out;
            const auto db = target.update (before);
            gainDb.store (db);
            targetGain.store (dbToGain (db));
        }
    }

    momentary.store (meter.getMomentary());
    shortTerm.store (meter.getShortTerm());
    integrated.store (meter.getIntegrated());
    truePeak.store (meter.getTruePeak());
}

void BroadcastLoudness::measurePending()
{
    // Reads and clears the request in one step, so one that arrives during the reset is kept for
    // the next wake.
    if (resetRequested.exchange (false))
    {
        meter.reset (rate);
        integrated.store (LoudnessMeter::minusInfinity);
        truePeak.store (LoudnessMeter::minusInfinity);
    }

    for (;;)
    {
        const auto frames = ring.read (drained.data(), drained.size() * sizeof (float)) / (2 * sizeof (float));
        if (frames == 0)
            break;
        measure (drained.data(), frames);
    }
}

void BroadcastLoudness::run()
{
    while (! threadShouldExit())
    {
        measurePending();
        wait (drainIntervalMs);
    }
}

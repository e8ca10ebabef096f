// The loudness target through the broadcast's loudness stage, run offline
// (the meter's work done in the test's thread after every block).

#include "Loudness/BroadcastLoudness.h"
#include "Loudness/LoudnessMeter.h"
#include "Loudness/LoudnessTarget.h"
#include "LoudnessSignals.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;   // 10 ms

    // What one offline pass leaves behind: gainDb has one entry per block, so entry i belongs to
    // the 10 ms from i * 10 ms on.
    struct Run
    {
        std::vector<float> output;   // interleaved
        std::vector<float> gainDb;   // the target's gain after every block
    };

    // Feeds the signal through a new stage as the voice bus, with no music and at 100 %, and
    // copies back what process leaves in the same buffers. Frames after the last whole block are
    // not processed and stay zero in the output.
    Run broadcast (const std::vector<float>& signal, int target, bool withLimiter = true)
    {
        BroadcastLoudness stage;
        stage.prepare (rate, blockSize, false);
        stage.setLoudnessTarget (target);
        stage.setLimiterEnabled (withLimiter);

        Run run;
        run.output.resize (signal.size());
        std::vector<float> left (blockSize), right (blockSize);
        const auto frames = signal.size() / 2;
        for (size_t start = 0; start + blockSize <= frames; start += blockSize)
        {
            for (int k = 0; k < blockSize; ++k)
            {
                left[(size_t) k] = signal[2 * (start + (size_t) k)];
                right[(size_t) k] = signal[2 * (start + (size_t) k) + 1];
            }
            stage.process (left.data(), right.data(), nullptr, nullptr, 100.0f, blockSize);
            // Has to come after process and before the reading below, so that each gain entry
            // follows the measurement of its own block.
            stage.measurePending();
            for (int k = 0; k < blockSize; ++k)
            {
                run.output[2 * (start + (size_t) k)] = left[(size_t) k];
                run.output[2 * (start + (size_t) k) + 1] = right[(size_t) k];
            }
            run.gainDb.push_back (stage.getReading().targetGainDb);
        }
        return run;
    }

    /** Short-term loudness (3 s) of the output ending at the second. */
    float shortTermAt (const std::vector<float>& signal, double seconds)
    {
        // The second must be at least 3, or the unsigned subtraction below wraps. For 20.0 the
        // window is frames 816000 to 960000, and a fresh meter hears nothing else.
        const auto end = (size_t) (seconds * rate);
        const auto start = end - (size_t) (3.0 * rate);
        LoudnessMeter meter (rate);
        meter.addFrames (signal.data() + 2 * start, end - start);
        return meter.getShortTerm();
    }

    /** The largest change of the gain over any second. */
    float largestChangePerSecond (const std::vector<float>& gainDb)
    {
        // 100 blocks of 10 ms: each gain is compared with the one 100 entries before it. A run of
        // 100 blocks or fewer gives 0.
        constexpr size_t blocksPerSecond = (size_t) (rate / blockSize);
        float largest = 0.0f;
        for (size_t i = blocksPerSecond; i < gainDb.size(); ++i)
            largest = std::max (largest, std::abs (gainDb[i] - gainDb[i - blocksPerSecond]));
        return largest;
    }
}

// The cases ask for +10, +7 and -8 dB, so the gain is tried in both directions.
TEST (LoudnessTarget, BringsAQuietBroadcastToTheTargetSlowly)
{
    struct Case { float start; int target; };
    for (const auto& c : { Case { -24.0f, -14 }, Case { -30.0f, -23 }, Case { -8.0f, -16 } })
    {
        SCOPED_TRACE (c.target);
        const auto signal = LoudnessSignals::atLoudness (LoudnessSignals::voiceAndMusic (rate, 30.0), rate, c.start);
        const auto run = broadcast (signal, c.target);

        // This window starts at 17 s, so the gain must have all but arrived by then; the second
        // window shows that it stays.
        EXPECT_NEAR (shortTermAt (run.output, 20.0), (float) c.target, 1.0f);
        EXPECT_NEAR (shortTermAt (run.output, 30.0), (float) c.target, 1.0f);
        EXPECT_LE (largestChangePerSecond (run.gainDb), 1.0f);
    }
}

TEST (LoudnessTarget, HoldsItsGainThroughPauses)
{
    // Settled at the target, then five seconds of silence, then the stream again.
    auto signal = LoudnessSignals::atLoudness (LoudnessSignals::voiceAndMusic (rate, 25.0), rate, -24.0f);
    // 25 s are 2500 blocks, so entry 2499 holds the last gain before the silence.
    const auto settledBlocks = signal.size() / 2 / blockSize;
    signal.resize (signal.size() + (size_t) (5.0 * rate) * 2, 0.0f);
    const auto more = LoudnessSignals::atLoudness (LoudnessSignals::voiceAndMusic (rate, 5.0), rate, -24.0f);
    signal.insert (signal.end(), more.begin(), more.end());

    const auto run = broadcast (signal, -14);
    const auto settled = run.gainDb[settledBlocks - 1];
    float highest = settled;
    // Covers the silence and the returning stream, entries 2500 to 3499. Only a rise counts; a
    // gain that falls passes.
    for (size_t i = settledBlocks; i < run.gainDb.size(); ++i)
        highest = std::max (highest, run.gainDb[i]);
    EXPECT_LE (highest - settled, 0.3f) << "the silence must not pull the gain up";
}

TEST (LoudnessTarget, SpeechWithItsPausesKeepsASteadyGain)
{
    // Speech alone with long pauses (a second every 2.5 s): once settled, the
    // gain stays within half a dB.
    const auto signal = LoudnessSignals::atLoudness (LoudnessSignals::voiceAndMusic (rate, 40.0, false, 1.0), rate, -24.0f);
    const auto run = broadcast (signal, -16);
    // The first 20 of the 40 s are left for settling; only entries from 2000 on are compared.
    const auto from = run.gainDb.size() / 2;
    const auto [low, high] = std::minmax_element (run.gainDb.begin() + (long) from, run.gainDb.end());
    EXPECT_LE (*high - *low, 0.5f);
}

// Drives the target directly, without the stage. The loudness passed in stays at -30 however far
// the gain has moved, so the gain settles at the plain difference: -14 - (-30) = 16 dB.
TEST (LoudnessTarget, SwitchedOffGoesBackToNoGainAtTheSameRate)
{
    LoudnessTarget target;
    target.setTarget (-14);
    for (int i = 0; i < 300; ++i)
        target.update (-30.0f);
    EXPECT_NEAR (target.getGainDb(), 16.0f, 0.01f);

    // A target of 0 means off. The single update that follows may take only one step of rate times
    // block length, not drop the whole 16 dB.
    target.setTarget (0);
    target.update (-30.0f);
    EXPECT_NEAR (target.getGainDb(), 16.0f - LoudnessTarget::maxRateDbPerSecond * LoudnessTarget::blockSeconds, 1e-4f);
    for (int i = 0; i < 300; ++i)
        target.update (-30.0f);
    // An exact comparison: the way down has to end on 0, not hover around it by a fraction of a
    // step.
    EXPECT_EQ (target.getGainDb(), 0.0f);
}

TEST (LoudnessTarget, NeverGoesBeyondItsRange)
{
    LoudnessTarget target;
    target.setTarget (-14);
    for (int i = 0; i < 600; ++i)
        target.update (-49.0f);   // just above the gate: would want +35 dB
    // The wish for 35 dB has to stop at the limit, however many updates follow.
    EXPECT_FLOAT_EQ (target.getGainDb(), LoudnessTarget::maxGainDb);
}

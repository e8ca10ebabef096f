// The drift compensation of a playback stream: a reader whose clock runs
// apart from the writer's is followed, the level stays at its target, and the
// resampled audio has no seams.

#include "Engine/DriftCompensator.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    constexpr int rate = 44100;
    constexpr int block = 441;

    std::vector<std::int32_t> sineBlock (double& phase, double hz, int frames)
    {
        std::vector<std::int32_t> samples ((size_t) frames * 2);
        for (int f = 0; f < frames; ++f)
        {
            const auto v = (std::int32_t) std::lround (0.5 * std::sin (phase) * 2147483647.0);
            samples[(size_t) f * 2] = samples[(size_t) f * 2 + 1] = v;
            phase += 2.0 * M_PI * hz / rate;
        }
        return samples;
    }
}

TEST (DriftCompensator, UntilTheLevelMovesBlocksPassAsTheyAre)
{
    DriftCompensator drift;
    drift.prepare (rate, 2, 4096);
    double phase = 0;
    for (int i = 0; i < 50; ++i)
    {
        drift.observe (441, 441, block);   // at the target
        const auto in = sineBlock (phase, 1000, block);
        std::vector<std::int32_t> out ((size_t) drift.getMaxOutputFrames (block) * 2);
        ASSERT_EQ (drift.process (in.data(), block, out.data()), block);
        EXPECT_TRUE (std::equal (in.begin(), in.end(), out.begin()));
    }
    EXPECT_EQ (drift.getRatio(), 1.0);
}

TEST (DriftCompensator, HoldsTheLevelWhereTheReaderRunsFastOrSlow)
{
    // A stream read at the reader's rate, written a block at a time through
    // the compensator: the reader 0.17% fast (PulseAudio's null sink at
    // 44100 Hz), 0.05% slow, and at the writer's rate.
    struct Case { double readerRate; };
    for (const auto c : { Case { 1.0017 }, Case { 0.9995 }, Case { 1.0 } })
    {
        SCOPED_TRACE (c.readerRate);
        DriftCompensator drift;
        drift.prepare (rate, 2, 4096);
        const double target = 441;   // frames before each block
        double level = target;
        double lowest = level, highest = level;
        std::vector<std::int32_t> in ((size_t) block * 2, 0), out ((size_t) drift.getMaxOutputFrames (block) * 2);

        for (int i = 0; i < 100 * 120; ++i)   // two minutes
        {
            drift.observe (level, target, block);
            level += drift.process (in.data(), block, out.data());
            level -= block * c.readerRate;
            if (i > 100 * 60)   // settled
            {
                lowest = std::min (lowest, level);
                highest = std::max (highest, level);
            }
        }
        // Before the next block the stream holds about the target (a block's
        // frames after writing), never near empty: within 1 ms either way.
        EXPECT_GT (lowest, target - 44 - block * c.readerRate);
        EXPECT_LT (highest, target + 44 + block);
        EXPECT_NEAR (drift.getRatio(), c.readerRate, 0.0002);
    }
}

TEST (DriftCompensator, ResampledAudioHasNoSeamsAndKeepsItsLevel)
{
    // A 1 kHz tone while the control swings between both ends: no step
    // between two frames larger than the tone's own, the amplitude kept.
    DriftCompensator drift;
    drift.prepare (rate, 2, 4096);
    double phase = 0;
    std::vector<std::int32_t> all;
    for (int i = 0; i < 400; ++i)
    {
        const auto level = (i / 100) % 2 == 0 ? 0.0 : 2000.0;   // far below, then far above the target
        drift.observe (level, 1000, block);
        const auto in = sineBlock (phase, 1000, block);
        std::vector<std::int32_t> out ((size_t) drift.getMaxOutputFrames (block) * 2);
        const auto n = drift.process (in.data(), block, out.data());
        ASSERT_LE (n, drift.getMaxOutputFrames (block));
        all.insert (all.end(), out.begin(), out.begin() + n * 2);
    }

    const auto largestStep = 0.5 * 2.0 * M_PI * 1000.0 / rate * 2147483647.0;
    double peak = 0;
    for (size_t s = 2; s < all.size(); s += 2)
    {
        EXPECT_LE (std::abs ((double) all[s] - all[s - 2]), largestStep * 1.01) << "frame " << s / 2;
        EXPECT_EQ (all[s], all[s + 1]);
        peak = std::max (peak, std::abs ((double) all[s]));
    }
    EXPECT_NEAR (peak / 2147483647.0, 0.5, 0.005);
    EXPECT_LT (drift.getRatio(), 1.0);   // it ended far above the target
}

TEST (DriftCompensator, OnOneClockALostQuantumComesBackWithoutOvershoot)
{
    // Writer and reader on one graph's clock; at 5 s the reader takes a
    // quantum (128 frames) the writer never had, as when the graph skipped
    // the writer's cycle. The level comes back within seconds, and stays
    // there: the integral, which learns the clocks' difference, is off.
    // With it on, the second the level stood low is learnt as a drift and
    // the level overshoots.
    struct Case { bool learns; bool overshoots; };
    for (const auto c : { Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE (c.learns);
        DriftCompensator drift;
        drift.prepare (rate, 2, 4096);
        drift.setLearnsDrift (c.learns);
        const double target = 256;
        double level = target;
        double highest = 0, atTen = 0;
        std::vector<std::int32_t> in ((size_t) block * 2, 0), out ((size_t) drift.getMaxOutputFrames (block) * 2);

        for (int i = 0; i < 100 * 30; ++i)
        {
            if (i == 100 * 5)
                level -= 128;
            drift.observe (level, target, block);
            level += drift.process (in.data(), block, out.data()) - block;
            if (i > 100 * 5)
                highest = std::max (highest, level);
            if (i == 100 * 10)
                atTen = level;
        }
        EXPECT_NEAR (atTen, target, 32) << "five seconds after the loss";
        EXPECT_NEAR (level, target, 4) << "at the end";
        EXPECT_EQ (highest > target + 16, c.overshoots) << "highest " << highest;
    }
}

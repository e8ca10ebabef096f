// The mix's kernels against their plain formulas, on the values where a
// quicker form could go wrong: card samples whose converted value lies next to
// a float rounding boundary, broadcast samples at the limit, peaks of silence.
// Every test runs each instruction-set variant of the kernels that this
// machine can run (MixKernelSet.h), not only the one the engine picks.

#include "Engine/MixKernels.h"
#include "MixKernelSet.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>

namespace
{
    // The divisor is 2^31 - 1, so the largest card value 2147483647 converts to 1.0f at level 100.
    // The way back in plainBroadcast multiplies by 2^31 instead.
    constexpr double fromCard = 1.0 / 2147483647.0;

    // The reference for the card kernels. The three steps run left to right in double and a single
    // rounding to float comes last; regrouping them can change the last bit, and the tests compare
    // bits. For example 2147483647 at level 50 gives 0.5f. The level is a double so that a
    // gliding, fractional level comes in unrounded.
    float plainCard (juce::int32 v, double level)
    {
        return (float) ((double) v * fromCard * level / 100.0);
    }

    // The reference for the broadcast kernels. The level is applied in float, the product is
    // widened to double before scaling by 2^31, and the cast drops the fraction. Voice 0.5 at
    // level 100 gives 1073741824; voice 1.0 gives 2147483648, which does not fit 32 bits and is
    // limited to 2147483646. Infinity ends at the limits too, but NaN would pass jlimit and has no
    // defined integer value, so callers must not bring one.
    juce::int32 plainBroadcast (float voice, float level)
    {
        // Level times voice is rounded, and can overflow, in float: 3.0e38f at level 100 becomes
        // infinity here and then the limit.
        const auto v = (double) (level * voice / 100.0f) * 2147483648.0;
        return (juce::int32) juce::jlimit (-2147483646.0, 2147483646.0, v);
    }

    // Comparing bytes tells 0.0f from -0.0f, which == calls equal, and lets a NaN match a NaN with
    // the same bits, which == never does.
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    /** Card samples whose value at the level rounds to another float when
        multiplied by one factor (scale * level / 100) than through the three
        steps of the plain formula: found by trying every 32-bit value at these
        levels (see DISABLED_CardConversionEveryValue). At 10, 50, 70 and 100
        per cent no value differs. */
    struct HardCard { int level; juce::int32 value; };
    // An entry is useful only while the two formulas disagree on it, and the test asserts that
    // before it calls the kernel. Rows can share a boundary: 3 * 715827833 is 2147483499, so the
    // first values of levels 1 and 3 both convert to about 0.01.
    const HardCard hardCards[] = {
        { 1, 2147483499 }, { 1, -2147483499 },
        { 3, 715827833 }, { 3, -1431655666 }, { 3, 2147483399 }, { 3, -715827833 },
        { 7, 1533917085 }, { 7, -1533917085 },
        { 99, 1236430157 }, { 99, -1236430157 },
        { 101, 1679715421 }, { 101, -1764763817 }, { 101, 1764763817 },
    };
}

// Each variant gets two passes: the hard values, one at a time, hidden in random blocks, then
// random blocks at the whole levels from 0 to 200.
TEST (MixKernels, CardConversionIsThePlainFormulaEvenNextToRoundingBoundaries)
{
    for (const auto* variant : getMixKernelSets())
    {
        // Running instructions the processor lacks would end the whole test program, so such a
        // variant is passed over instead of failing.
        if (! variant->runsHere())
            continue;
        const auto& set = *variant;
        // The assertions are the same for all variants, so a failure message needs this name to
        // show which one broke.
        SCOPED_TRACE (std::string (set.name) + " kernels");

        // Seeded inside the loop, so the variants all convert the same blocks and their results
        // can be compared directly.
        std::mt19937 rng (7);
        // An odd number of frames: a loop taking 8 at a time does 55 rounds and leaves one frame
        // over.
        constexpr int n = 441;
        std::vector<juce::int32> card ((size_t) n * 2);
        std::vector<float> left ((size_t) n), right ((size_t) n);

        for (const auto& hard : hardCards)
        {
            SCOPED_TRACE ("level " + std::to_string (hard.level) + ", value " + std::to_string (hard.value));

            // The one-factor product alone would be wrong here: the kernel must notice.
            const auto factor = fromCard * hard.level / 100.0;
            ASSERT_FALSE (sameBits ((float) ((double) hard.value * factor), plainCard (hard.value, hard.level)));
            // A level reported as exact promises that the one-factor product holds for all card
            // values, and the line above has just found one where it does not.
            ASSERT_FALSE (set.isExactCardLevel (hard.level));

            for (auto& v : card)
                v = (juce::int32) rng();
            // The index runs over both channels, so the hard value can land left (even) or right
            // (odd), and anywhere from the first frame to the last.
            const auto at = (size_t) (rng() % card.size());
            card[at] = hard.value;

            set.cardToFloat (card.data(), left.data(), right.data(), n, hard.level);
            for (int k = 0; k < n; ++k)
            {
                // Card samples are interleaved: frame k has its left sample at 2k and its right
                // one at 2k + 1.
                ASSERT_TRUE (sameBits (left[(size_t) k], plainCard (card[(size_t) (2 * k)], hard.level))) << "left " << k;
                ASSERT_TRUE (sameBits (right[(size_t) k], plainCard (card[(size_t) (2 * k + 1)], hard.level))) << "right " << k;
            }
        }

        // Everyday blocks at every level the sliders give, block sizes that leave remainders.
        for (int level = 0; level <= 200; ++level)
        {
            // From 1 to 441 frames, never 0 and never more than the vectors hold.
            const auto frames = 1 + (int) (rng() % (unsigned) n);
            // About one sample in eight is -1, 0 or 1, the rest span the 32-bit range. The
            // remainder is cast to signed before 1 is subtracted, so that 0 becomes -1.
            for (auto& v : card)
                v = rng() % 8 == 0 ? (juce::int32) (rng() % 3) - 1 : (juce::int32) rng();
            set.cardToFloat (card.data(), left.data(), right.data(), frames, level);
            for (int k = 0; k < frames; ++k)
            {
                // At level 0 the sign still counts: a negative sample times zero is -0.0f in the
                // plain formula, and a kernel that simply wrote zeros would fail here.
                ASSERT_TRUE (sameBits (left[(size_t) k], plainCard (card[(size_t) (2 * k)], level))) << level;
                ASSERT_TRUE (sameBits (right[(size_t) k], plainCard (card[(size_t) (2 * k + 1)], level))) << level;
            }
        }
    }
}

// Expected values are computed under the same rounding mode as the kernel's, so this asks for
// agreement with the plain formula in that mode, not for the results of rounding to nearest.
TEST (MixKernels, CardConversionUnderAnotherRoundingModeIsStillThePlainFormula)
{
    for (const auto* variant : getMixKernelSets())
    {
        if (! variant->runsHere())
            continue;
        const auto& set = *variant;
        SCOPED_TRACE (std::string (set.name) + " kernels");

        std::mt19937 rng (11);
        constexpr int n = 441;
        std::vector<juce::int32> card ((size_t) n * 2);
        std::vector<float> left ((size_t) n), right ((size_t) n), expected ((size_t) n * 2);
        for (auto& v : card)
            v = (juce::int32) rng();

        // For positive values the two modes round in opposite directions; for negative ones both
        // round towards zero.
        for (const int mode : { FE_UPWARD, FE_TOWARDZERO })
        {
            // At 70 no value needs the plain formula when rounding to nearest, while 99 has hard
            // values, so both kinds of level meet a changed mode.
            for (const int level : { 70, 99 })
            {
                // A mode the platform refuses ends the test here, with the old mode still in
                // force.
                ASSERT_EQ (std::fesetround (mode), 0);
                set.cardToFloat (card.data(), left.data(), right.data(), n, level);
                for (size_t i = 0; i < card.size(); ++i)
                    expected[i] = plainCard (card[i], level);
                // Back to nearest before the first comparison: a failing ASSERT returns from the
                // test at once and would otherwise leave the changed mode to the tests that
                // follow.
                std::fesetround (FE_TONEAREST);

                for (int k = 0; k < n; ++k)
                {
                    ASSERT_TRUE (sameBits (left[(size_t) k], expected[(size_t) (2 * k)])) << mode << " " << level << " " << k;
                    ASSERT_TRUE (sameBits (right[(size_t) k], expected[(size_t) (2 * k + 1)])) << mode << " " << level << " " << k;
                }
            }
        }
    }
}

// Every 32-bit card value at every level from 0 to 200 (several seconds a
// level, about half an hour in all): run by hand with
// --gtest_also_run_disabled_tests after changing the conversion. It proves
// the kernel's table of levels that need no check and finds hard values like
// those above.
TEST (MixKernels, DISABLED_CardConversionEveryValueAtEveryLevel)
{
    constexpr int n = 8192;
    std::vector<juce::int32> card ((size_t) n * 2);
    std::vector<float> left ((size_t) n), right ((size_t) n), plainLeft ((size_t) n), plainRight ((size_t) n);
    std::vector<float> quickLeft ((size_t) n), quickRight ((size_t) n);

    for (int level = 0; level <= 200; ++level)
    {
        // The same one-factor form as in the hard-value test, so the values counted below are
        // candidates for hardCards.
        const auto factor = fromCard * level / 100.0;
        // The counter has 64 bits because it must pass the largest 32-bit value for the loop to
        // end; a 32-bit one would overflow there.
        std::int64_t next = std::numeric_limits<juce::int32>::min(), differing = 0;

        while (next <= std::numeric_limits<juce::int32>::max())
        {
            // A block takes 2 * 8192 values, so 262144 blocks cover all 2^32 exactly. The limit
            // matters once n no longer divides the range: the last block is then filled up with
            // the maximum, and those repeats would be counted again if they differ.
            for (auto& v : card)
                v = (juce::int32) juce::jmin (next++, (std::int64_t) std::numeric_limits<juce::int32>::max());

            // Calls the engine's own kernels directly instead of going through getMixKernelSets,
            // so a run speaks for the variant the engine picked.
            MixKernels::cardToFloat (card.data(), left.data(), right.data(), n, level);
            for (int k = 0; k < n; ++k)
            {
                plainLeft[(size_t) k] = plainCard (card[(size_t) (2 * k)], level);
                plainRight[(size_t) k] = plainCard (card[(size_t) (2 * k + 1)], level);
                quickLeft[(size_t) k] = (float) ((double) card[(size_t) (2 * k)] * factor);
                quickRight[(size_t) k] = (float) ((double) card[(size_t) (2 * k + 1)] * factor);
            }

            const auto bytes = (size_t) n * sizeof (float);
            // Whole blocks are compared first, because a check per sample would be slow over four
            // thousand million values. The loop runs only on a mismatch, to name the level and
            // value.
            if (std::memcmp (left.data(), plainLeft.data(), bytes) != 0 || std::memcmp (right.data(), plainRight.data(), bytes) != 0)
                for (int k = 0; k < n; ++k)
                {
                    ASSERT_TRUE (sameBits (left[(size_t) k], plainLeft[(size_t) k])) << "level " << level << ", value " << card[(size_t) (2 * k)];
                    ASSERT_TRUE (sameBits (right[(size_t) k], plainRight[(size_t) k])) << "level " << level << ", value " << card[(size_t) (2 * k + 1)];
                }

            if (std::memcmp (quickLeft.data(), plainLeft.data(), bytes) != 0 || std::memcmp (quickRight.data(), plainRight.data(), bytes) != 0)
                for (int k = 0; k < n; ++k)
                    differing += (sameBits (quickLeft[(size_t) k], plainLeft[(size_t) k]) ? 0 : 1)
                               + (sameBits (quickRight[(size_t) k], plainRight[(size_t) k]) ? 0 : 1);
        }

        // A level in the table must have no differing value at all.
        EXPECT_TRUE (differing == 0 || ! MixKernels::isExactCardLevel (level)) << "level " << level;
        // The check above works one way: a level with 0 differing values that is not in the table
        // passes, and shows up here. Flushing after each level makes progress visible during the
        // long run.
        std::cout << "level " << level << ": " << differing << " values need the plain formula"
                  << (MixKernels::isExactCardLevel (level) ? " (in the table)" : "") << std::endl;
    }
}

TEST (MixKernels, BroadcastIsThePlainFormulaAtTheLimit)
{
    for (const auto* variant : getMixKernelSets())
    {
        if (! variant->runsHere())
            continue;
        const auto& set = *variant;
        SCOPED_TRACE (std::string (set.name) + " kernels");

        // Every float from just under to just over full scale, both signs, at
        // levels that put them on the limit, and the values a block can hold.
        std::vector<float> voice;
        // Each base meets a level below that brings it to full scale: 1.0 at 100, 100/90 at 90,
        // 0.5 at 200 and 2.0 at 50. nextafter walks upwards one float at a time, so the values on
        // both sides of the limit are all tried.
        for (const float base : { 1.0f, 100.0f / 90.0f, 0.5f, 2.0f })
            for (auto v = base * 0.99999f; v < base * 1.00001f; v = std::nextafter (v, 2.0f * base))
                voice.insert (voice.end(), { v, -v });
        for (const float v : { 0.0f, -0.0f, 1.0e-45f, -1.0e-40f, 0.3f, -0.3f, 1.5f, -1.5f, 3.0e38f, -3.0e38f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
            voice.push_back (v);

        // Values are taken in pairs, the first to the left channel and the second to the right.
        // They are listed as positive then negative, so left holds the positive ones. An odd count
        // would drop the last value.
        const auto n = (int) voice.size() / 2;
        for (const float level : { 100.0f, 90.0f, 200.0f, 50.0f })
        {
            for (const bool withMusic : { false, true })
            {
                SCOPED_TRACE ("level " + std::to_string (level) + (withMusic ? ", stereo mix" : ""));
                // The left music is just large enough to matter near the limit: 1.0f + 1.0e-7f
                // rounds to the next float above 1. On the right, adding -0.0f must leave all
                // values as they are, even -0.0f, which +0.0f would turn positive.
                std::vector<float> left ((size_t) n), right ((size_t) n), musicLeft ((size_t) n, 1.0e-7f), musicRight ((size_t) n, -0.0f);
                for (int k = 0; k < n; ++k)
                {
                    left[(size_t) k] = voice[(size_t) (2 * k)];
                    right[(size_t) k] = voice[(size_t) (2 * k + 1)];
                }
                // Copied before the call because the kernel writes the sum back into left and
                // right.
                auto expectedLeft = left, expectedRight = right;
                if (withMusic)
                    for (int k = 0; k < n; ++k)
                    {
                        expectedLeft[(size_t) k] += musicLeft[(size_t) k];
                        expectedRight[(size_t) k] += musicRight[(size_t) k];
                    }

                std::vector<juce::int32> card ((size_t) n * 2);
                // Null music pointers, both together, mean that there is nothing to add.
                set.broadcast (left.data(), right.data(), withMusic ? musicLeft.data() : nullptr,
                                       withMusic ? musicRight.data() : nullptr, card.data(), n, level);

                for (int k = 0; k < n; ++k)
                {
                    // The voice buffers must come back holding the sum without the level, or
                    // untouched when there is no music; the level goes into the card samples
                    // alone.
                    ASSERT_TRUE (sameBits (left[(size_t) k], expectedLeft[(size_t) k])) << k;
                    ASSERT_TRUE (sameBits (right[(size_t) k], expectedRight[(size_t) k])) << k;
                    ASSERT_EQ (card[(size_t) (2 * k)], plainBroadcast (expectedLeft[(size_t) k], level)) << expectedLeft[(size_t) k];
                    ASSERT_EQ (card[(size_t) (2 * k + 1)], plainBroadcast (expectedRight[(size_t) k], level)) << expectedRight[(size_t) k];
                }
            }
        }
    }
}

TEST (MixKernels, MicPeakIsTheBuffersMagnitudeOrLeftToIt)
{
    for (const auto* variant : getMixKernelSets())
    {
        if (! variant->runsHere())
            continue;
        const auto& set = *variant;
        SCOPED_TRACE (std::string (set.name) + " kernels");

        std::mt19937 rng (3);
        constexpr int n = 300;
        juce::AudioBuffer<float> source (1, n), target (1, n);

        for (int round = 0; round < 50; ++round)
        {
            // Exponents from 0 down to -39 spread the block over many magnitudes, so the peak
            // usually rests on a few samples that the kernel must not miss.
            for (int k = 0; k < n; ++k)
                source.setSample (0, k, std::ldexp (std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng), -(int) (rng() % 40)));
            if (round % 5 == 0)
                source.setSample (0, (int) (rng() % n), std::numeric_limits<float>::infinity());

            // The peak is that of the scaled output, here the source times 80 * 3 / 100 = 2.4, not
            // of the source. An answer of -1 would fail, since a magnitude is never negative: for
            // these blocks the kernel has to find the peak itself.
            const auto peak = set.scaleMic (source.getReadPointer (0), target.getWritePointer (0), n, 80.0f, 3.0f);
            ASSERT_TRUE (sameBits (peak, target.getMagnitude (0, 0, n)));
        }

        // Silence (where the buffer may answer -0) and NaN are left to the buffer.
        source.clear();
        source.setSample (0, 7, -0.0f);
        // -1 cannot be a real peak, so it serves as the sign that the caller has to ask the
        // buffer. A block of zeros must give it.
        EXPECT_EQ (set.scaleMic (source.getReadPointer (0), target.getWritePointer (0), n, 80.0f, 3.0f), -1.0f);
        // The rest of the block is still zero, so this is a lone NaN among silence.
        source.setSample (0, 9, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ (set.scaleMic (source.getReadPointer (0), target.getWritePointer (0), n, 80.0f, 3.0f), -1.0f);
    }
}

TEST (MixKernels, MicLevelAndMonitorAreThePlainFormula)
{
    // One generator serves all variants in turn, so each gets different blocks, and the blocks of
    // a failing variant depend on those that ran before it.
    std::mt19937 rng (5);
    const float specials[] = { 0.0f, -0.0f, 1.0e-40f, -1.0e-45f, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3.0e38f };
    // About one value in ten is a special one; the others lie below 8 in size, scaled by powers
    // from 2^3 down to 2^-26.
    auto value = [&]
    {
        return rng() % 10 == 0 ? specials[rng() % std::size (specials)]
                               : std::ldexp (std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng), 3 - (int) (rng() % 30));
    };

    for (const auto* variant : getMixKernelSets())
    {
        if (! variant->runsHere())
            continue;
        const auto& set = *variant;
        SCOPED_TRACE (std::string (set.name) + " kernels");

        for (int round = 0; round < 40; ++round)
        {
            const auto n = 1 + (int) (rng() % 700);
            std::vector<float> music ((size_t) n), voice ((size_t) n), notMix ((size_t) n), out ((size_t) n);
            for (int k = 0; k < n; ++k)
            {
                music[(size_t) k] = value();
                voice[(size_t) k] = value();
                notMix[(size_t) k] = value();
            }
            // With level 0 an infinite sample becomes NaN, and -20 must be multiplied in as it
            // stands, with no limit at zero.
            const float levels[] = { 0.0f, 1.0f, 37.0f, 80.0f, 100.0f, 150.0f, -20.0f };
            const auto level = levels[rng() % std::size (levels)];
            const auto boost = (float) (1 + rng() % 100);

            set.scaleMic (music.data(), out.data(), n, level, boost);
            // The order of the steps shows in the result: at level 80 and boost 1, 80 * 3.0e38f
            // overflows to infinity, while a factor of 0.8 worked out first would give a finite
            // 2.4e38.
            for (int k = 0; k < n; ++k)
                ASSERT_TRUE (sameBits (out[(size_t) k], level * music[(size_t) k] * boost / 100.0f)) << "mic " << k;

            for (const bool withVoice : { false, true })
            {
                for (const bool withNotMix : { false, true })
                {
                    // Voice and notMix can be null independently, unlike the music pair of
                    // broadcast, so all four combinations run. The output still holds the last
                    // result and must be overwritten in full.
                    set.monitor (out.data(), music.data(), withVoice ? voice.data() : nullptr,
                                 withNotMix ? notMix.data() : nullptr, n, level);
                    for (int k = 0; k < n; ++k)
                    {
                        // Float addition depends on its order, so voice must be added before
                        // notMix, and the level applied to the finished sum.
                        auto expected = music[(size_t) k];
                        if (withVoice) expected += voice[(size_t) k];
                        if (withNotMix) expected += notMix[(size_t) k];
                        expected = expected * level / 100.0f;
                        ASSERT_TRUE (sameBits (out[(size_t) k], expected)) << "monitor " << withVoice << withNotMix << " " << k;
                    }
                }
            }
        }
    }
}

// The gliding kernels per sample, each variant: the level of sample k is the
// segment's value there, in the precision of the step it stands for (no fused
// multiply-add, no step skipped where the ramp ends inside the block).
TEST (MixKernels, GlidingKernelsAreThePlainFormulaPerSample)
{
    std::mt19937 rng (11);
    auto value = [&] { return std::ldexp (std::uniform_real_distribution<float> (-1.0f, 1.0f) (rng), 2 - (int) (rng() % 20)); };

    for (const auto* variant : getMixKernelSets())
    {
        if (! variant->runsHere())
            continue;
        const auto& set = *variant;
        SCOPED_TRACE (std::string (set.name) + " kernels");

        for (int round = 0; round < 40; ++round)
        {
            const auto n = 1 + (int) (rng() % 700);
            // Ramps are at most 500 long and blocks up to 700 frames, so a ramp can end inside a
            // block. The 0.3 and the 1.7 give fractional levels, for which it matters whether a
            // kernel works with the level as float or as double.
            auto segment = [&]
            {
                GainRamp ramp;
                ramp.setLength (1 + (int) (rng() % 500));
                ramp.next ((double) (rng() % 201), 0);
                ramp.next ((double) (rng() % 201) + 0.3, (int) (rng() % 100));   // sometimes a ramp already under way
                return ramp.next ((double) (rng() % 201) * 1.7, (int) (rng() % 2) * n);
            };
            const auto gain = segment(), other = segment();
            // With a steady gain the round would say nothing about gliding. The other segment is
            // not checked and may be steady.
            ASSERT_FALSE (gain.isSteady());

            std::vector<float> a ((size_t) n), b ((size_t) n), c ((size_t) n), d ((size_t) n), out ((size_t) n), out2 ((size_t) n);
            std::vector<std::int32_t> card ((size_t) n * 2), back ((size_t) n * 2);
            for (int k = 0; k < n; ++k)
            {
                a[(size_t) k] = value(); b[(size_t) k] = value(); c[(size_t) k] = value(); d[(size_t) k] = value();
                card[(size_t) k * 2] = (std::int32_t) rng();
                card[(size_t) k * 2 + 1] = (std::int32_t) rng();
            }

            // The level is narrowed to float before it is multiplied. There is no boost argument
            // here, so the gain carries the whole factor.
            set.scaleMicRamp (a.data(), out.data(), n, gain);
            for (int k = 0; k < n; ++k)
                ASSERT_TRUE (sameBits (out[(size_t) k], (float) gain.at (k) * a[(size_t) k] / 100.0f)) << "mic " << k;

            // Unlike the other gliding kernels, this one must keep the level in double, as
            // plainCard does; narrowing it first could change the last bit.
            set.cardToFloatRamp (card.data(), out.data(), out2.data(), n, gain);
            for (int k = 0; k < n; ++k)
            {
                ASSERT_TRUE (sameBits (out[(size_t) k], plainCard (card[(size_t) k * 2], gain.at (k)))) << "card " << k;
                ASSERT_TRUE (sameBits (out2[(size_t) k], plainCard (card[(size_t) k * 2 + 1], gain.at (k)))) << "card " << k;
            }

            for (const bool withNotMix : { false, true })
            {
                // The two segments have different units: other is a plain factor on the voice,
                // gain a percentage on the sum. With a = 0.5, b = 0.25, other at 2 and gain at 50
                // the result is (0.5 + 0.5) * 50 / 100 = 0.5.
                set.monitorRamp (out.data(), a.data(), b.data(), other, withNotMix ? c.data() : nullptr, n, gain);
                for (int k = 0; k < n; ++k)
                {
                    auto expected = a[(size_t) k] + (float) other.at (k) * b[(size_t) k];
                    if (withNotMix) expected += c[(size_t) k];
                    ASSERT_TRUE (sameBits (out[(size_t) k], expected * (float) gain.at (k) / 100.0f)) << "monitor " << k;
                }
            }

            for (const bool withMusic : { false, true })
            {
                // Fresh copies for each pass, because the kernel adds the music into them while a
                // and b are still needed for the expected values.
                auto voiceLeft = a, voiceRight = b;
                set.broadcastRamp (voiceLeft.data(), voiceRight.data(), withMusic ? c.data() : nullptr,
                                   withMusic ? d.data() : nullptr, other, back.data(), n, gain);
                for (int k = 0; k < n; ++k)
                {
                    auto l = a[(size_t) k], r = b[(size_t) k];
                    if (withMusic)
                    {
                        l += (float) other.at (k) * c[(size_t) k];
                        r += (float) other.at (k) * d[(size_t) k];
                    }
                    ASSERT_TRUE (sameBits (voiceLeft[(size_t) k], l)) << "voice bus " << k;
                    // The music's factor is already in l, and the gain reaches the card samples
                    // only. Gains run past 100, so the limit is met here too: a sum of 1.0 at 200
                    // would be 2.0 and is held at 2147483646.
                    ASSERT_EQ (back[(size_t) k * 2], plainBroadcast (l, (float) gain.at (k))) << "broadcast " << k;
                    ASSERT_EQ (back[(size_t) k * 2 + 1], plainBroadcast (r, (float) gain.at (k))) << "broadcast " << k;
                }
            }
        }
    }
}

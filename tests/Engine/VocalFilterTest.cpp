#include "Engine/VocalFilter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
    /** Steady-state gain in dB of the filter for a sine fed as (left, right)
        = (a x, b x), measured over the last half second of three. */
    double gainDb (double frequency, double leftFactor, double rightFactor)
    {
        VocalFilter filter;
        constexpr double rate = 44100.0, amplitude = 1.0e9;
        constexpr int total = 3 * 44100, measureFrom = total - 22050;

        double peak = 0;
        for (int i = 0; i < total; ++i)
        {
            const auto x = amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
            const auto y = filter.processFrame (leftFactor * x, rightFactor * x);
            if (i >= measureFrom)
                peak = juce::jmax (peak, std::abs (y));
        }
        return juce::Decibels::gainToDecibels (peak / amplitude, -200.0);
    }
}

// With left = 0 and right = -x only the high-pass (on L - R) sees a signal; with
// left = right only the low-pass (on L) does. Edges at 44100 Hz: high-pass passes
// above 240 Hz, 60 dB down below about 180 Hz; low-pass passes below 150 Hz, 60 dB
// down above about 200 Hz; 1 dB ripple.
TEST (VocalFilter, PassAndStopBandsAt44100)
{
    struct Case { const char* name; double frequency, left, right, minDb, maxDb; };
    const Case cases[] = {
        { "high-pass passes 300 Hz",  300.0, 0.0, -1.0, -1.05, 0.05 },
        { "high-pass passes 1 kHz",  1000.0, 0.0, -1.0, -1.05, 0.05 },
        { "high-pass passes 10 kHz", 10000.0, 0.0, -1.0, -1.05, 0.05 },
        { "high-pass stops 150 Hz",   150.0, 0.0, -1.0, -200.0, -60.0 },
        { "high-pass stops 60 Hz",     60.0, 0.0, -1.0, -200.0, -60.0 },
        { "low-pass passes 100 Hz",   100.0, 1.0, 1.0, -1.05, 0.05 },
        { "low-pass passes 50 Hz",     50.0, 1.0, 1.0, -1.05, 0.05 },
        { "low-pass stops 300 Hz",    300.0, 1.0, 1.0, -200.0, -60.0 },
        { "low-pass stops 1 kHz",    1000.0, 1.0, 1.0, -200.0, -60.0 },
    };

    for (const auto& c : cases)
    {
        const auto db = gainDb (c.frequency, c.left, c.right);
        EXPECT_GE (db, c.minDb) << c.name;
        EXPECT_LE (db, c.maxDb) << c.name;
    }
}

TEST (VocalFilter, WritesTheSameLimitedIntegerToBothChannels)
{
    VocalFilter filter;
    std::vector<double> frames;
    for (int i = 0; i < 22527; ++i)   // a whole reply, not 4096 samples
    {
        frames.push_back (2.0e9 * std::sin (i * 0.3));
        frames.push_back (-2.0e9 * std::sin (i * 0.3));
    }

    filter.process (frames.data(), (int) frames.size() / 2);

    double peak = 0;
    for (size_t i = 0; i < frames.size(); i += 2)
    {
        ASSERT_EQ (frames[i], frames[i + 1]);
        ASSERT_EQ (frames[i], std::trunc (frames[i]));
        peak = juce::jmax (peak, std::abs (frames[i]));
    }
    EXPECT_EQ (peak, 2147483646.0);   // 4e9 side signal, limited
}

TEST (VocalFilter, StateCarriesAcrossBlocks)
{
    VocalFilter whole, pieces;
    std::vector<double> a, b;
    for (int i = 0; i < 1000; ++i)
    {
        const double l = 1.0e8 * std::sin (i * 0.05), r = 0.5e8 * std::cos (i * 0.11);
        a.insert (a.end(), { l, r });
    }
    b = a;

    whole.process (a.data(), 1000);
    pieces.process (b.data(), 333);
    pieces.process (b.data() + 666, 667);
    EXPECT_EQ (a, b);
}

// The true-peak limiter on signals of known true peak, measured with
// libebur128's true peak (4x oversampled at 44.1/48 kHz).

#include "Loudness/TruePeakLimiter.h"
#include "Loudness/LoudnessMeter.h"
#include "LoudnessSignals.h"
#include "support/SpeechSignals.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace
{
    /** Runs a stereo signal through a limiter in blocks of the given size; the
        output is as long as the input (its first latency samples are the delay). */
    std::vector<float> limit (const std::vector<float>& signal, double rate, float ceiling, int blockSize)
    {
        // Each call has its own limiter, prepared and set before the first block, so no gain or
        // delayed audio passes from one case to the next.
        TruePeakLimiter limiter;
        limiter.prepare (rate);
        limiter.setCeilingDb (ceiling);
        limiter.setEnabled (true);

        const auto frames = (int) (signal.size() / 2);
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        for (int k = 0; k < frames; ++k)
        {
            left[(size_t) k] = signal[(size_t) (2 * k)];
            right[(size_t) k] = signal[(size_t) (2 * k + 1)];
        }

        // The last block may be shorter: 3 s at 44.1 kHz are 132300 frames, which leaves 204 after
        // 129 blocks of 1024. process works in place, so left and right hold the output
        // afterwards.
        for (int start = 0; start < frames; start += blockSize)
            limiter.process (left.data() + start, right.data() + start, std::min (blockSize, frames - start));

        std::vector<float> out (signal.size());
        for (int k = 0; k < frames; ++k)
        {
            out[(size_t) (2 * k)] = left[(size_t) k];
            out[(size_t) (2 * k + 1)] = right[(size_t) k];
        }
        return out;
    }

    // Takes its first signal by value and extends that copy. The second starts at its own phase,
    // so the join may be a jump.
    std::vector<float> concatenate (std::vector<float> a, const std::vector<float>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // The signal is a function of the rate, so it is built only when its case runs and always at
    // the rate the limiter is prepared for.
    struct PeakCase
    {
        const char* name;
        double rate;
        float ceiling;
        std::function<std::vector<float> (double rate)> signal;
    };

    // At 11025 Hz and 44.1 kHz a sine moves 90 degrees per sample. Started at 45 degrees, the
    // samples fall at 45, 135, 225 and 315 degrees, each 0.707 of the amplitude: with an amplitude
    // of 1.414 they read 1.0 while the crests between them reach 1.414.
    constexpr double quarterPi = 0.7853981633974483;
}

TEST (TruePeakLimiter, KeepsTheTruePeakAtOrUnderTheCeiling)
{
    const PeakCase cases[] = {
        // The classic inter-sample peak: samples at full scale, the wave 3 dB above.
        { "11.025 kHz, 45 degrees, samples at full scale, 44.1 kHz", 44100.0, -1.0f,
          [] (double r) { return LoudnessSignals::sine (r, 11025.0, std::sqrt (2.0), quarterPi, 3.0); } },
        { "11.025 kHz, 45 degrees, amplitude 1, 48 kHz", 48000.0, -1.0f,
          [] (double r) { return LoudnessSignals::sine (r, 11025.0, 1.0, quarterPi, 3.0); } },
        { "the same 12 dB over full scale", 48000.0, -1.0f,
          [] (double r) { return LoudnessSignals::sine (r, 11025.0, 4.0, quarterPi, 3.0); } },
        { "997 Hz at +6 dBFS", 48000.0, -1.0f,
          [] (double r) { return LoudnessSignals::sine (r, 997.0, 2.0, 0.0, 3.0); } },
        { "a burst out of silence (the look-ahead's attack)", 48000.0, -1.0f,
          [] (double r) { return concatenate (std::vector<float> ((size_t) r, 0.0f),
                                              LoudnessSignals::sine (r, 11025.0, 1.5, quarterPi, 0.5)); } },
        { "a burst out of silence at its peaks, 44.1 kHz", 44100.0, -1.0f,
          [] (double r) { return concatenate (std::vector<float> ((size_t) r + 2, 0.0f),
                                              LoudnessSignals::sine (r, 11025.0, 0.95, 0.0, 0.5)); } },
        { "a burst after a little noise, at an odd phase", 44100.0, -1.0f,
          [] (double r) { return concatenate (LoudnessSignals::sine (r, 3000.0, 0.02, 0.0, 0.1),
                                              LoudnessSignals::sine (r, 11025.0, 0.95, 1.3, 0.5)); } },
        { "a loud stream, 10 dB over the ceiling's loudness", 48000.0, -1.0f,
          [] (double r) { return LoudnessSignals::atLoudness (LoudnessSignals::voiceAndMusic (r, 8.0), r, -4.0f); } },
        { "a lower ceiling", 44100.0, -6.0f,
          [] (double r) { return LoudnessSignals::sine (r, 11025.0, std::sqrt (2.0), quarterPi, 3.0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = c.signal (c.rate);
        // Without this a limiter that does nothing could pass. The margin is narrow for the 0.95
        // bursts: about -0.45 dB against the -0.5 required at a ceiling of -1.
        ASSERT_GT (LoudnessSignals::truePeak (input, c.rate), c.ceiling + 0.5f) << "the case must need the limiter";

        // The ceiling must hold however the audio is cut up; 441 is no power of two, and the
        // bursts start at different places within a block.
        for (int blockSize : { 64, 441, 1024 })
        {
            SCOPED_TRACE (blockSize);
            const auto output = limit (input, c.rate, c.ceiling, blockSize);
            // No tolerance here: the measured peak may equal the ceiling but not pass it.
            EXPECT_LE (LoudnessSignals::truePeak (output, c.rate), c.ceiling);
        }
    }
}

// The counterpart of the ceiling test: speech at this level has to come through a limiter that is
// switched on practically unchanged.
TEST (TruePeakLimiter, LeavesSpeechAtMinus20LufsAsItIs)
{
    const double rate = 48000.0;
    const auto mono = SpeechSignals::speech (rate);
    if (mono.getNumSamples() == 0)
        GTEST_SKIP() << "espeak-ng is not available";

    // The meter and the limiter helper take stereo, so the mono speech goes to both channels.
    std::vector<float> stereo ((size_t) mono.getNumSamples() * 2);
    for (int k = 0; k < mono.getNumSamples(); ++k)
        stereo[(size_t) (2 * k)] = stereo[(size_t) (2 * k + 1)] = mono.getSample (0, k);
    const auto input = LoudnessSignals::atLoudness (stereo, rate, -20.0f);

    // Processes nothing: limit() keeps its limiter to itself, so this one, prepared at the same
    // rate, only tells the latency.
    TruePeakLimiter limiter;
    limiter.prepare (rate);
    const auto output = limit (input, rate, -1.0f, 480);
    const auto delay = limiter.getLatencySamples();

    // Sample for sample the input, delayed: within 0.1 dB wherever it sounds.
    const auto tolerance = 1.0 - std::pow (10.0, -0.1 / 20.0);
    // tolerance is 1 - 10^(-0.005), about 0.0114, so a sample of 0.5 may be off by roughly 0.006.
    double worst = 0.0;
    // The latency counts frames, hence twice as many places in interleaved data; k runs over both
    // channels. What exceeds the share allowed for the sample is kept, so where the input is
    // silent the output must be silent too, within the 1e-7 below.
    for (size_t k = 0; k + (size_t) delay * 2 < input.size(); ++k)
        worst = std::max (worst, std::abs ((double) output[k + (size_t) delay * 2] - input[k]) - tolerance * std::abs (input[k]));
    EXPECT_LE (worst, 1e-7);
}

TEST (TruePeakLimiter, DelaysByItsLatencyAtMostOneAndAHalfMilliseconds)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        TruePeakLimiter limiter;
        limiter.prepare (rate);
        // 1.5 ms are 66.15 samples at 44.1 kHz, so at most 66 there, 72 at 48 kHz and 144 at 96
        // kHz.
        EXPECT_LE (limiter.getLatencySamples(), rate * 0.0015);

        // An impulse comes out exactly latency samples later, switched on or off.
        for (bool on : { true, false })
        {
            // The same limiter serves both passes, so it is reset before each impulse.
            limiter.reset();
            limiter.setEnabled (on);
            std::vector<float> left (1000, 0.0f), right (1000, 0.0f);
            left[10] = right[10] = 0.5f;
            limiter.process (left.data(), right.data(), 1000);
            // Off has to delay as much as on; otherwise switching the limiter would shift the
            // audio in time. The impulse must also keep its height of 0.5.
            EXPECT_FLOAT_EQ (left[(size_t) (10 + limiter.getLatencySamples())], 0.5f) << (on ? "on" : "off");
        }
    }
}

TEST (TruePeakLimiter, ReleasesAfterAPeakAndCountsItsReduction)
{
    const double rate = 48000.0;
    // 0.2 s of a tone far over the ceiling, then 1 s at 0.1, which needs no reduction of its own.
    // Any loss in the quiet part is therefore gain still held from the loud one.
    auto signal = concatenate (LoudnessSignals::sine (rate, 1000.0, 2.0, 0.0, 0.2),
                               LoudnessSignals::sine (rate, 1000.0, 0.1, 0.0, 1.0));
    TruePeakLimiter limiter;
    limiter.prepare (rate);
    limiter.setEnabled (true);
    const auto output = limit (signal, rate, -1.0f, 512);

    // A second after the loud part, the quiet tone is back at its own level.
    const auto tail = std::vector<float> (output.end() - 9600, output.end());
    float peak = 0.0f;
    for (auto v : tail)
        peak = std::max (peak, std::abs (v));
    // 1 kHz has 48 samples per cycle at this rate, so samples fall right on the crests and the
    // sample peak equals the amplitude. The gain for the loud part, about 0.45, would leave only
    // 0.045 here.
    EXPECT_NEAR (peak, 0.1f, 0.001f);
}

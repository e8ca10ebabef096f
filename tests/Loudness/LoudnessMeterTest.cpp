// The meter against ffmpeg's ebur128 filter on the same file, and the
// stage's measurement of what the mix sends.

#include "Loudness/BroadcastLoudness.h"
#include "Loudness/LoudnessMeter.h"
#include "LoudnessSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
    // Splits PATH at its colons and answers true at the first folder that holds a file of that
    // name. An unset PATH falls back to the empty default, which gives no folders and so false.
    bool onPath (const juce::String& program)
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            if (juce::File (folder).getChildFile (program).existsAsFile())
                return true;
        return false;
    }

    // Splits the interleaved samples into the two-channel buffer the writer takes, one frame for
    // every two floats. At 32 bits JUCE writes float samples, so a peak over full scale reaches
    // ffmpeg unclipped. The writer goes out of scope on return, which completes the header before
    // the file is read.
    bool writeWav (const juce::File& file, const std::vector<float>& interleaved, double rate)
    {
        juce::AudioBuffer<float> buffer (2, (int) (interleaved.size() / 2));
        for (int k = 0; k < buffer.getNumSamples(); ++k)
        {
            buffer.setSample (0, k, interleaved[(size_t) (2 * k)]);
            buffer.setSample (1, k, interleaved[(size_t) (2 * k + 1)]);
        }
        // A FileOutputStream on an existing file appends. Both cases use the same name, so without
        // this the second signal would land behind the first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    /** ffmpeg's integrated loudness ("I:") and true peak ("Peak:") of the summary. */
    std::pair<float, float> ffmpegFigures (const juce::File& file)
    {
        juce::ChildProcess ffmpeg;
        // ffmpeg prints the filter's summary on stderr, so that stream has to be captured too.
        if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-nostats", "-hide_banner", "-i", file.getFullPathName(),
                                                "-af", "ebur128=peak=true", "-f", "null", "-" },
                            juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
            return { 0.0f, 0.0f };
        // Blocks until ffmpeg closes its output, so no separate wait is needed.
        const auto text = ffmpeg.readAllProcessOutput();
        // The filter also logs running figures with their own "I:" while it works; only the text
        // after the last "Summary:" holds the final ones.
        const auto summary = text.fromLastOccurrenceOf ("Summary:", false, false);
        // The number is read up to its unit: "I: -23.0 LUFS" gives -23. The search respects case,
        // so the heading "Integrated loudness:" does not match.
        const auto integrated = summary.fromFirstOccurrenceOf ("I:", false, false).trim().getFloatValue();
        const auto peak = summary.fromFirstOccurrenceOf ("Peak:", false, false).trim().getFloatValue();
        return { integrated, peak };
    }
}

TEST (LoudnessMeter, AgreesWithFfmpegOnTheSameFile)
{
    if (! onPath ("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";

    // createTempFile only picks an unused name; the folder itself has to be made.
    const auto folder = juce::File::createTempFile ("loudness");
    folder.createDirectory();
    struct Case { double rate; float lufs; };
    for (const auto& c : { Case { 48000.0, -23.0f }, Case { 44100.0, -14.0f } })
    {
        SCOPED_TRACE (c.rate);
        const auto signal = LoudnessSignals::atLoudness (LoudnessSignals::voiceAndMusic (c.rate, 20.0), c.rate, c.lufs);
        const auto file = folder.getChildFile ("stream.wav");
        ASSERT_TRUE (writeWav (file, signal, c.rate));

        LoudnessMeter meter (c.rate);
        meter.addFrames (signal.data(), signal.size() / 2);
        const auto [integrated, peak] = ffmpegFigures (file);
        // ffmpeg prints one decimal, so up to 0.05 of the 0.3 allowed can be its rounding.
        EXPECT_NEAR (meter.getIntegrated(), integrated, 0.3f);
        EXPECT_NEAR (meter.getTruePeak(), peak, 0.3f);
    }
    folder.deleteRecursively();
}

TEST (BroadcastLoudness, MeasuresWhatTheMixSendsWithoutTouchingItWhenOff)
{
    // Limiter and target off: the bus is left alone, and the meter reads the
    // broadcast at its level (voice + music at 50 %: 6 dB under the voice
    // and music at 100 %).
    constexpr double rate = 48000.0;
    // Without music the voice is the same on both channels; the sine below stands in as the music
    // bus.
    const auto voice = LoudnessSignals::atLoudness (LoudnessSignals::voiceAndMusic (rate, 6.0, false), rate, -20.0f);
    const auto music = LoudnessSignals::sine (rate, 440.0, 0.1, 0.0, 6.0);

    BroadcastLoudness stage;
    stage.prepare (rate, 256, false);
    std::vector<float> sum (voice.size());
    constexpr int n = 256;
    std::vector<float> vl (n), vr (n), ml (n), mr (n);
    bool untouched = true;
    // Whole blocks only: 6 s are 288000 frames, exactly 1125 blocks of 256, so sum is filled to
    // its end and no zeros dilute the reference.
    for (size_t start = 0; start + n <= voice.size() / 2; start += n)
    {
        for (int k = 0; k < n; ++k)
        {
            vl[(size_t) k] = voice[2 * (start + (size_t) k)];
            vr[(size_t) k] = voice[2 * (start + (size_t) k) + 1];
            ml[(size_t) k] = music[2 * (start + (size_t) k)];
            mr[(size_t) k] = music[2 * (start + (size_t) k) + 1];
            // The reference mix, built here independently of the stage: both buses added, then
            // halved for the 50 % passed to process.
            sum[2 * (start + (size_t) k)] = (vl[(size_t) k] + ml[(size_t) k]) * 0.5f;
            sum[2 * (start + (size_t) k) + 1] = (vr[(size_t) k] + mr[(size_t) k]) * 0.5f;
        }
        const auto before = vl;
        // False is the expected answer with limiter and target off. The copy taken just before
        // shows whether the left voice buffer was written to all the same.
        EXPECT_FALSE (stage.process (vl.data(), vr.data(), ml.data(), mr.data(), 50.0f, n));
        untouched = untouched && before == vl;
        stage.measurePending();
    }
    EXPECT_TRUE (untouched);
    EXPECT_NEAR (stage.getReading().integrated, LoudnessSignals::integratedLoudness (sum, rate), 0.05f);

    // Every block was measured inside the loop, so no audio is pending: the next measurement has
    // to read as if nothing had ever been sent.
    stage.resetIntegrated();
    stage.measurePending();
    EXPECT_EQ (stage.getReading().integrated, LoudnessMeter::minusInfinity);
}

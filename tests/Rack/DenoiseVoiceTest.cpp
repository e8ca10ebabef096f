// The own de-noise module on what people do into a microphone: speak, sing a
// held note, hum; and on the noises of a room. Loaded by the real VST 2 host
// from its built file, mono (as each de-noise node of the default effect
// runs it), at its strongest (parameters 6 and 7 at 1, the default effect's
// setting).

#include "RackTestHelpers.h"
#include "support/SpeechSignals.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** The input through the module as a mono node of the default effect. */
    juce::AudioBuffer<float> denoise (const juce::AudioBuffer<float>& input)
    {
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        juce::String error;
        auto plugin = formats.createPluginInstance (vstDescription (ZUV_DENOISE_PLUGIN), rate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin == nullptr)
            return input;

        plugin->setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::mono());
        plugin->setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono());
        plugin->getParameters()[6]->setValue (1.0f);
        plugin->getParameters()[7]->setValue (1.0f);
        plugin->prepareToPlay (rate, blockSize);
        EXPECT_LE (plugin->getLatencySamples(), (int) (rate / 100));   // 10 ms at most

        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 1, start,
                                            juce::jmin (blockSize, output.getNumSamples() - start));
            plugin->processBlock (block, midi);
        }
        return output;
    }

    int latency() { return (int) (rate / 100); }

    /** Noise energy in [start, end) of the input over the same stretch of the
        output, in dB. */
    double reductionDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                        double startSeconds, double endSeconds)
    {
        const auto start = (int) (startSeconds * rate), length = (int) ((endSeconds - startSeconds) * rate);
        return SpeechSignals::levelDb (input, start, length) - SpeechSignals::levelDb (output, start + latency(), length);
    }

    struct Note
    {
        const char* name;
        double frequency, seconds, vibrato;
        SpeechSignals::Noise background;
        double backgroundDb;
        double before;   // seconds of background before the note
    };
}

TEST (OwnDenoise, HeldNotesPassAtTheirLevelWhileTheNoiseAroundThemIsCut)
{
    const Note notes[] = {
        { "C4 6 s, nothing around it, from the first sample", 261.63, 6.0, 0.015, SpeechSignals::Noise::white, -200.0, 0.0 },
        { "C4 6 s over a quiet room",                          261.63, 6.0, 0.015, SpeechSignals::Noise::pink,  -60.0, 1.0 },
        { "G2 3 s (a bass) over a quiet room",                 98.0,   3.0, 0.015, SpeechSignals::Noise::pink,  -60.0, 1.0 },
        { "C3 8 s over brown noise",                           130.81, 8.0, 0.015, SpeechSignals::Noise::brown, -45.0, 1.0 },
        { "A4 10 s over a fan",                                440.0, 10.0, 0.015, SpeechSignals::Noise::fan,   -45.0, 1.0 },
        { "E5 2 s over white noise",                           659.26, 2.0, 0.015, SpeechSignals::Noise::white, -55.0, 1.0 },
        { "a straight-tone hum at A3, 5 s",                    220.0,  5.0, 0.0,   SpeechSignals::Noise::pink,  -60.0, 1.0 },
    };

    for (const auto& note : notes)
    {
        SCOPED_TRACE (note.name);
        constexpr double after = 1.5;
        const auto clean = SpeechSignals::sungNote (rate, note.frequency, note.seconds, -20.0, note.before, after,
                                                    note.vibrato);
        auto background = SpeechSignals::atLevel (SpeechSignals::noise (note.background, clean.getNumSamples(), rate),
                                                  note.backgroundDb);
        const auto input = SpeechSignals::mix (clean, background);
        const auto output = denoise (input);

        // The note's level, in 100 ms steps from its fade-in to its fade-out.
        const auto step = (int) (rate / 10);
        const auto first = (int) ((note.before + 0.05) * rate), last = (int) ((note.before + note.seconds - 0.05) * rate);
        double worst = 0.0;
        double worstAt = 0.0;
        for (int start = first; start + step <= last; start += step)
        {
            const auto change = SpeechSignals::levelDb (output, start + latency(), step)
                              - SpeechSignals::levelDb (clean, start, step);
            if (std::abs (change) > std::abs (worst))
            {
                worst = change;
                worstAt = (double) start / rate - note.before;
            }
        }
        EXPECT_LE (std::abs (worst), 3.0) << "at " << worstAt << " s into the note";

        // The background after the note is cut.
        if (note.backgroundDb > -100.0)
        {
            const auto end = note.before + note.seconds;
            EXPECT_GE (reductionDb (input, output, end + 0.3, end + after - 0.05), 12.0);
        }
    }
}

TEST (OwnDenoise, SpeechKeepsItsLevelAndThePausesDropOverEveryNoise)
{
    using SpeechSignals::Language;
    using SpeechSignals::Noise;
    for (auto language : { Language::english, Language::chinese })
    {
        const auto clean = SpeechSignals::speech (rate, language);
        ASSERT_GT (clean.getNumSamples(), 0) << "espeak-ng is needed (scripts/deps.sh)";

        for (auto kind : { Noise::white, Noise::pink, Noise::brown, Noise::fan })
        {
            SCOPED_TRACE (std::string (language == Language::english ? "English" : "Chinese") + " over "
                          + SpeechSignals::nameOf (kind));
            const auto noisy = SpeechSignals::mix (clean, SpeechSignals::noise (kind, clean.getNumSamples(), rate));
            const auto output = denoise (noisy);
            const auto figures = SpeechSignals::measure (clean, noisy, output, latency(), rate);
            EXPECT_GE (figures.pauseReductionDb, 12.0);
            EXPECT_LE (std::abs (figures.speechChangeDb), 1.0);
        }
    }
}

TEST (OwnDenoise, NoiseThatStartsLaterIsLearntWithinSecondsWhenNobodySings)
{
    // A quiet room, then a fan switched on at 2 s and left running: louder
    // than the pauses before. With no voice anywhere it is the new background
    // after about 3 s, not only after the 12 s that a held note is given.
    const auto length = (int) (12.0 * rate);
    auto fan = SpeechSignals::atLevel (SpeechSignals::noise (SpeechSignals::Noise::fan, length, rate), -40.0);
    fan.clear (0, (int) (2.0 * rate));
    const auto input = SpeechSignals::mix (SpeechSignals::atLevel (SpeechSignals::noise (SpeechSignals::Noise::pink, length, rate), -65.0),
                                           fan);
    const auto output = denoise (input);
    EXPECT_GE (reductionDb (input, output, 6.0, 11.9), 12.0);
}

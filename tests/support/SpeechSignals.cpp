/*
 * Makes repeatable mono test signals and computes the figures that a processed copy is judged by.
 * speech and noise build the parts and mix adds them. After processing, findDelay gives the lag
 * that measure and residualDb need to line the output up with its input. pitch stands apart and
 * works on a bare stretch of samples. The functions share no state.
 */
#include "support/SpeechSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <random>

namespace SpeechSignals
{
    juce::AudioBuffer<float> speech (double rate)
    {
        const auto wav = juce::File::createTempFile (".wav");
        juce::ChildProcess espeak;
        const juce::StringArray command { "espeak-ng", "-v", "en", "-s", "150", "-w", wav.getFullPathName(),
                                          "The quick brown fox jumps over the lazy dog. Hello, this is a test of the "
                                          "noise suppression. One, two, three." };
        // No output stream is asked for, so there is no pipe to drain before the wait.
        if (! espeak.start (command, 0) || ! espeak.waitForProcessToFinish (30000) || espeak.getExitCode() != 0)
            return {};

        juce::WavAudioFormat format;
        // The stream is released because createReaderFor takes it over; true makes it delete the
        // stream when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> source (1, (int) reader->lengthInSamples);
        reader->read (&source, 0, source.getNumSamples(), 0, true, false);
        const auto sourceRate = reader->sampleRate;
        // Closes the file before it is deleted.
        reader.reset();
        wav.deleteFile();

        // Source samples used per output sample: 22050 Hz to 44100 Hz gives 0.5, so 22114 source
        // samples less 64 make 44100.
        const auto ratio = sourceRate / rate;
        const auto spoken = (int) ((source.getNumSamples() - 64) / ratio);   // the interpolator reads ahead
        // The cleared second at each end gives measure sure pause frames: it skips the first half
        // second and still has the next half before any speech.
        const auto margin = (int) rate;
        juce::AudioBuffer<float> result (1, spoken + 2 * margin);
        result.clear();
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, source.getReadPointer (0), result.getWritePointer (0, margin), spoken);

        const auto peak = result.getMagnitude (0, 0, result.getNumSamples());
        // A silent result is left as it is, since the gain would divide by zero.
        if (peak > 0.0f)
            result.applyGain (0.3f / peak);
        return result;
    }

    juce::AudioBuffer<float> noise (Noise kind, int numSamples, double rate)
    {
        juce::AudioBuffer<float> result (1, numSamples);
        auto* out = result.getWritePointer (0);
        // The fixed seeds make the sequence repeat, so changing the number or order of draws per
        // sample changes the fan noise.
        std::mt19937 random (kind == Noise::white ? 1u : 2u);
        std::normal_distribution<float> gauss (0.0f, 1.0f);
        float rumble = 0.0f;
        // Coefficient of a one-pole low-pass at 300 Hz. At 48000 Hz it is about 0.0385, so rumble
        // moves some 4 % towards each new random value and keeps only the slow part.
        const auto rumbleCoefficient = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 300.0 / rate));

        for (int i = 0; i < numSamples; ++i)
        {
            if (kind == Noise::white)
            {
                out[i] = 0.01f * gauss (random);
                continue;
            }

            const auto t = i / rate;
            const auto hum = 0.010 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t)
                           + 0.006 * std::sin (juce::MathConstants<double>::twoPi * 200.0 * t)
                           + 0.004 * std::sin (juce::MathConstants<double>::twoPi * 300.0 * t);
            rumble += rumbleCoefficient * (gauss (random) - rumble);
            out[i] = (float) hum + 0.03f * rumble + 0.003f * gauss (random);
        }
        return result;
    }

    juce::AudioBuffer<float> mix (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        juce::AudioBuffer<float> result (a);
        // The result keeps the length of a: a longer b is cut off, and a shorter one leaves the
        // tail of a unchanged.
        result.addFrom (0, 0, b, 0, 0, juce::jmin (a.getNumSamples(), b.getNumSamples()));
        return result;
    }

    // Sums energies over the frames of each class and takes the ratio once at the end, so loud
    // frames weigh more than quiet ones. The length of noisy is not checked; it must cover the
    // same frames as clean.
    DenoiseFigures measure (const juce::AudioBuffer<float>& clean, const juce::AudioBuffer<float>& noisy,
                            const juce::AudioBuffer<float>& output, int delay, double rate)
    {
        const auto frame = (int) (rate / 100);
        const auto* c = clean.getReadPointer (0);
        const auto* in = noisy.getReadPointer (0);
        const auto* out = output.getReadPointer (0);
        double pauseIn = 0, pauseOut = 0, speechClean = 0, speechOut = 0;

        for (int start = (int) (rate / 2); start + frame + delay <= output.getNumSamples()
                                           && start + frame <= clean.getNumSamples(); start += frame)
        {
            double ec = 0, ei = 0, eo = 0;
            for (int k = start; k < start + frame; ++k)
            {
                ec += (double) c[k] * c[k];
                ei += (double) in[k] * in[k];
                // Read delay samples later, so that the three energies belong to the same moment
                // of speech.
                eo += (double) out[k + delay] * out[k + delay];
            }

            // The limits are mean squares: 1e-8 is -80 dBFS and 1e-3 is -30 dBFS. Frames in
            // between, such as word edges, count in neither figure.
            if (ec < 1.0e-8 * frame)
            {
                pauseIn += ei;
                pauseOut += eo;
            }
            else if (ec > 1.0e-3 * frame)
            {
                speechClean += ec;
                speechOut += eo;
            }
        }

        // Pause energy falling from 100 to 1 gives 20 dB, so higher is better. Speech at half
        // amplitude gives about -6 dB, and 0 means unchanged. The floors keep a fully silent
        // output from dividing by zero.
        return { 10.0 * std::log10 (pauseIn / juce::jmax (1.0e-20, pauseOut)),
                 10.0 * std::log10 (speechOut / juce::jmax (1.0e-20, speechClean)) };
    }

    int findDelay (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int maxLag)
    {
        const auto* a = input.getReadPointer (0);
        const auto* b = output.getReadPointer (0);
        // Leaving out maxLag samples gives each lag the same number of products and keeps i + lag
        // in range: 48000 samples with maxLag 4800 compare 43200. If nothing is left, the sums are
        // zero and lag 0 is returned.
        const auto n = juce::jmin (input.getNumSamples(), output.getNumSamples()) - maxLag;
        auto best = 0;
        auto bestValue = -1.0e300;
        for (int lag = 0; lag <= maxLag; ++lag)
        {
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += (double) a[i] * b[i + lag];
            // The strict comparison keeps the shortest lag on a tie. The sum is signed, so an
            // inverted copy does not score as a match.
            if (sum > bestValue)
            {
                bestValue = sum;
                best = lag;
            }
        }
        return best;
    }

    double residualDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int delay)
    {
        const auto* a = input.getReadPointer (0);
        const auto* b = output.getReadPointer (0);
        double difference = 0, energy = 0;
        for (int i = 0; i + delay < output.getNumSamples() && i < input.getNumSamples(); ++i)
        {
            const auto d = (double) b[i + delay] - a[i];
            difference += d * d;
            energy += (double) a[i] * a[i];
        }
        // An error of a tenth of the input's amplitude gives -20 dB; lower is better. The floors
        // keep the result finite for identical or silent signals.
        return 10.0 * std::log10 (juce::jmax (1.0e-20, difference) / juce::jmax (1.0e-20, energy));
    }

    double pitch (const float* x, int n, double rate)
    {
        // The lag is the period in samples: at 48000 Hz the search runs from 48 (1000 Hz) to 800
        // (60 Hz).
        const auto minLag = (int) (rate / 1000.0), maxLag = (int) (rate / 60.0);
        std::vector<double> correlation ((size_t) maxLag + 2, 0.0);
        // One lag more at each end, so that the peak test can read both neighbours even at minLag
        // and maxLag.
        for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
            for (int i = 0; i + lag < n; ++i)
                correlation[(size_t) lag] += (double) x[i] * x[i + lag];

        // The first strong peak (octave errors go to the longer lags).
        const auto top = *std::max_element (correlation.begin() + minLag, correlation.begin() + maxLag + 1);
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const auto v = correlation[(size_t) lag];
            // A 200 Hz tone at 48000 Hz peaks at lags 240, 480 and 720; the first one above 80 %
            // of the top is the true period. Silence never passes, as 0 is not above 0.
            if (v > 0.8 * top && v >= correlation[(size_t) lag - 1] && v >= correlation[(size_t) lag + 1])
            {
                // Parabolic interpolation around the peak.
                const auto l = correlation[(size_t) lag - 1], r = correlation[(size_t) lag + 1];
                // The peak leans towards the higher neighbour: l = 0.8, v = 1, r = 0.9 gives a
                // shift of about 0.17, so lag 240 becomes 240.17. Three equal values would give 0
                // / 0, which the next line takes as no shift.
                const auto shift = 0.5 * (l - r) / (l - 2.0 * v + r);
                return rate / (lag + (std::isfinite (shift) ? shift : 0.0));
            }
        }
        return 0.0;
    }
}

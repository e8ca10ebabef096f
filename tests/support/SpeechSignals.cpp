/*
 * Generates repeatable mono test signals (spoken sentences, seeded noises, a sung note) and
 * computes the figures that compare a processed signal with its source. Speech or a note is
 * combined with noise through mix; findDelay then yields the lag that measure and residualDb take
 * as their delay. The functions share no state, since each random generator is local and has a
 * fixed seed, so they can be called in any order. The analysis functions read channel 0 only.
 */
#include "support/SpeechSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <random>

namespace SpeechSignals
{
    juce::AudioBuffer<float> speech (double rate)
    {
        return speech (rate, Language::english);
    }

    juce::AudioBuffer<float> speech (double rate, Language language)
    {
        const auto wav = juce::File::createTempFile (".wav");
        juce::ChildProcess espeak;
        const auto english = language == Language::english;
        const juce::StringArray command { "espeak-ng", "-v", english ? "en" : "cmn", "-s", "150", "-w", wav.getFullPathName(),
                                          english ? juce::String ("The quick brown fox jumps over the lazy dog. Hello, this is a test of the "
                                                                  "noise suppression. One, two, three.")
                                                  : juce::String::fromUTF8 ("今天天气很好,我们一起去公园散步吧。一,二,三。") };
        // Stream flags of 0 leave the child's output uncaptured. A failed start, a run over 30 s
        // or a non-zero exit code gives a buffer with no samples, which callers can test for.
        if (! espeak.start (command, 0) || ! espeak.waitForProcessToFinish (30000) || espeak.getExitCode() != 0)
            return {};

        juce::WavAudioFormat format;
        // The format takes ownership of the released stream; the true makes it delete the stream
        // even when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> source (1, (int) reader->lengthInSamples);
        reader->read (&source, 0, source.getNumSamples(), 0, true, false);
        const auto sourceRate = reader->sampleRate;
        reader.reset();
        wav.deleteFile();

        // Source samples consumed per output sample: a 24000 Hz file at a rate of 48000 gives 0.5,
        // so 48064 source samples become (48064 - 64) / 0.5 = 96000.
        const auto ratio = sourceRate / rate;
        const auto spoken = (int) ((source.getNumSamples() - 64) / ratio);   // the interpolator reads ahead
        const auto margin = (int) rate;
        juce::AudioBuffer<float> result (1, spoken + 2 * margin);
        result.clear();
        juce::WindowedSincInterpolator interpolator;
        // Writing starts one margin in, so the cleared second on either side stays silent; measure
        // finds pause frames there.
        interpolator.process (ratio, source.getReadPointer (0), result.getWritePointer (0, margin), spoken);

        const auto peak = result.getMagnitude (0, 0, result.getNumSamples());
        if (peak > 0.0f)
            result.applyGain (0.3f / peak);
        return result;
    }

    juce::AudioBuffer<float> noise (Noise kind, int numSamples, double rate)
    {
        juce::AudioBuffer<float> result (1, numSamples);
        auto* out = result.getWritePointer (0);
        // Fan, pink and brown share seed 2 and so start from the same random sequence; white has
        // its own.
        std::mt19937 random (kind == Noise::white ? 1u : 2u);
        std::normal_distribution<float> gauss (0.0f, 1.0f);
        float rumble = 0.0f;
        // Coefficient of a one-pole low-pass at 300 Hz, about 0.0385 at 48000 Hz; it shapes the
        // fan's rumble below.
        const auto rumbleCoefficient = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 300.0 / rate));

        if (kind == Noise::pink || kind == Noise::brown)
        {
            // Pink: Paul Kellet's filter on white noise. Brown: white noise
            // integrated, with a leak below 5 Hz so it never wanders off.
            double b[7] = {};
            const auto leak = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 5.0 / rate);
            double walk = 0.0;
            for (int i = 0; i < numSamples; ++i)
            {
                const double w = gauss (random);
                if (kind == Noise::pink)
                {
                    b[0] = 0.99886 * b[0] + w * 0.0555179;
                    b[1] = 0.99332 * b[1] + w * 0.0750759;
                    b[2] = 0.96900 * b[2] + w * 0.1538520;
                    b[3] = 0.86650 * b[3] + w * 0.3104856;
                    b[4] = 0.55000 * b[4] + w * 0.5329522;
                    b[5] = -0.7616 * b[5] - w * 0.0168980;
                    // b[6] is read before it is updated, so it contributes the previous sample's
                    // white value; swapping these two lines would change the filter.
                    out[i] = (float) (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362);
                    b[6] = w * 0.115926;
                }
                else
                {
                    // The leak pulls the sum back towards zero in proportion to its size. The
                    // factor 0.01 has no effect on the final level, because atLevel rescales the
                    // result.
                    walk += w * 0.01 - leak * walk;
                    out[i] = (float) walk;
                }
            }
            return atLevel (result, kind == Noise::pink ? -40.0 : -25.0);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            if (kind == Noise::white)
            {
                // Unit-variance noise times 0.01 has an RMS near 0.01, which is -40 dBFS without a
                // call to atLevel.
                out[i] = 0.01f * gauss (random);
                continue;
            }

            const auto t = i / rate;
            const auto hum = 0.010 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t)
                           + 0.006 * std::sin (juce::MathConstants<double>::twoPi * 200.0 * t)
                           + 0.004 * std::sin (juce::MathConstants<double>::twoPi * 300.0 * t);
            // Rumble and hiss take separate random draws, so the two parts are independent of each
            // other.
            rumble += rumbleCoefficient * (gauss (random) - rumble);
            out[i] = (float) hum + 0.03f * rumble + 0.003f * gauss (random);
        }
        return result;
    }

    const char* nameOf (Noise kind)
    {
        switch (kind)
        {
            case Noise::white: return "white noise";
            case Noise::fan:   return "fan";
            case Noise::pink:  return "pink noise";
            case Noise::brown: return "brown noise";
        }
        return "";
    }

    juce::AudioBuffer<float> atLevel (juce::AudioBuffer<float> buffer, double dbfs)
    {
        // Gain is target over measured RMS: -40 dBFS is 0.01, so an RMS of 0.05 gives 0.2. A
        // silent buffer is returned unchanged, which avoids dividing by zero.
        const auto rms = buffer.getRMSLevel (0, 0, buffer.getNumSamples());
        if (rms > 0.0f)
            buffer.applyGain ((float) (std::pow (10.0, dbfs / 20.0) / rms));
        return buffer;
    }

    juce::AudioBuffer<float> sungNote (double rate, double frequency, double seconds, double dbfs,
                                       double before, double after, double vibratoDepth)
    {
        const auto start = (int) (before * rate), length = (int) (seconds * rate);
        juce::AudioBuffer<float> note (1, length);
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;
        // Harmonics stop at about 5 kHz: 440 Hz gets 11, the highest at 4840 Hz. A fundamental
        // above 5 kHz still gets one.
        const auto harmonics = juce::jmax (1, (int) (5000.0 / frequency));
        std::mt19937 random (3u);
        std::normal_distribution<double> gauss (0.0, 1.0);
        double phase = 0.0, drift = 0.0;
        const auto fade = (int) (0.05 * rate);
        for (int i = 0; i < length; ++i)
        {
            const auto t = i / rate;
            // A straight tone still wanders a little: a slow random drift
            // (0.3 s memory) of 0.4 % on average.
            drift += -drift / (0.3 * rate) + std::sqrt (2.0 / (0.3 * rate)) * gauss (random);
            // The drift has a spread of about 1, as its random steps balance its decay, so 0.004
            // makes 440 Hz wander by roughly 1.8 Hz. It applies only when the vibrato depth is
            // exactly 0.
            const auto f = frequency * (1.0 + vibratoDepth * std::sin (twoPi * 5.5 * t)
                                            + (vibratoDepth == 0.0 ? 0.004 * drift : 0.0));
            // Summing the phase step by step keeps the wave continuous while f changes; the
            // harmonics use multiples of this phase and stay locked to it.
            phase += twoPi * f / rate;
            double v = 0.0;
            for (int h = 1; h <= harmonics; ++h)
                v += std::sin (h * phase) / h;
            // The nearer end of the note sets the gain: with a fade of 2400 samples, sample 1200
            // gets 0.5. Notes shorter than two fades never reach 1.
            const auto envelope = juce::jmin (1.0, juce::jmin (i, length - 1 - i) / (double) fade);
            note.setSample (0, i, (float) (v * envelope));
        }
        // The level is set before the silence is added, which would otherwise lower the measured
        // RMS.
        note = atLevel (note, dbfs);

        juce::AudioBuffer<float> result (1, start + length + (int) (after * rate));
        result.clear();
        result.copyFrom (0, start, note, 0, 0, length);
        return result;
    }

    double levelDb (const juce::AudioBuffer<float>& buffer, int start, int length)
    {
        return juce::Decibels::gainToDecibels ((double) buffer.getRMSLevel (0, start, length), -200.0);
    }

    juce::AudioBuffer<float> mix (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The result keeps the length of a: extra samples of b are dropped, and a shorter b leaves
        // the end of a unmixed.
        juce::AudioBuffer<float> result (a);
        result.addFrom (0, 0, b, 0, 0, juce::jmin (a.getNumSamples(), b.getNumSamples()));
        return result;
    }

    DenoiseFigures measure (const juce::AudioBuffer<float>& clean, const juce::AudioBuffer<float>& noisy,
                            const juce::AudioBuffer<float>& output, int delay, double rate)
    {
        const auto frame = (int) (rate / 100);
        const auto* c = clean.getReadPointer (0);
        const auto* in = noisy.getReadPointer (0);
        const auto* out = output.getReadPointer (0);
        double pauseIn = 0, pauseOut = 0, speechClean = 0, speechOut = 0;

        // The bounds cover output, including its delay, and clean, but not noisy, which must be at
        // least as long as the frames read here.
        for (int start = (int) (rate / 2); start + frame + delay <= output.getNumSamples()
                                           && start + frame <= clean.getNumSamples(); start += frame)
        {
            double ec = 0, ei = 0, eo = 0;
            for (int k = start; k < start + frame; ++k)
            {
                ec += (double) c[k] * c[k];
                ei += (double) in[k] * in[k];
                eo += (double) out[k + delay] * out[k + delay];
            }

            // Energies are sums over a frame, so the limits scale with its length: a mean square
            // of 1e-8 is -80 dBFS, 1e-3 is -30 dBFS. Frames in between count as neither pause nor
            // speech.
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

        // Energies are totalled before the ratio is taken, so loud frames weigh more. Pause energy
        // falling from 1.0 to 0.01 gives 20 dB; with no pause or no speech frames, that figure is
        // minus infinity.
        return { 10.0 * std::log10 (pauseIn / juce::jmax (1.0e-20, pauseOut)),
                 10.0 * std::log10 (speechOut / juce::jmax (1.0e-20, speechClean)) };
    }

    int findDelay (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int maxLag)
    {
        const auto* a = input.getReadPointer (0);
        const auto* b = output.getReadPointer (0);
        // Leaving out maxLag samples keeps b[i + lag] in range and gives every lag the same number
        // of terms, so the sums are comparable.
        const auto n = juce::jmin (input.getNumSamples(), output.getNumSamples()) - maxLag;
        auto best = 0;
        auto bestValue = -1.0e300;
        for (int lag = 0; lag <= maxLag; ++lag)
        {
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += (double) a[i] * b[i + lag];
            // The strict comparison keeps the smallest lag on a tie. The sum is signed, so an
            // inverted copy does not count as a match.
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
        // The floors keep the result finite: identical signals give a very low figure instead of
        // minus infinity. An error energy of one millionth of the input's is -60 dB.
        return 10.0 * std::log10 (juce::jmax (1.0e-20, difference) / juce::jmax (1.0e-20, energy));
    }

    double pitch (const float* x, int n, double rate)
    {
        const auto minLag = (int) (rate / 1000.0), maxLag = (int) (rate / 60.0);
        std::vector<double> correlation ((size_t) maxLag + 2, 0.0);
        // One extra lag at each end gives every candidate two neighbours for the peak test. At
        // 48000 Hz the candidates are lags 48 to 800.
        for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
            for (int i = 0; i + lag < n; ++i)
                correlation[(size_t) lag] += (double) x[i] * x[i + lag];

        // The first strong peak (octave errors go to the longer lags).
        const auto top = *std::max_element (correlation.begin() + minLag, correlation.begin() + maxLag + 1);
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const auto v = correlation[(size_t) lag];
            // A periodic signal also peaks at multiples of its period; taking the shortest lag
            // above 80 % of the maximum avoids reporting an octave too low.
            if (v > 0.8 * top && v >= correlation[(size_t) lag - 1] && v >= correlation[(size_t) lag + 1])
            {
                // Parabolic interpolation around the peak.
                const auto l = correlation[(size_t) lag - 1], r = correlation[(size_t) lag + 1];
                // With l = 0.9, v = 1.0 and r = 0.8 the shift is -0.17, so lag 100 becomes 99.83.
                // A flat top gives 0 / 0, hence the isfinite check.
                const auto shift = 0.5 * (l - r) / (l - 2.0 * v + r);
                return rate / (lag + (std::isfinite (shift) ? shift : 0.0));
            }
        }
        // No peak qualified, as with silence, where no value exceeds the zero maximum.
        return 0.0;
    }
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Speech over noise for the tests and benchmarks of the voice plug-ins, and
    the figures they are judged by. Everything mono, float, at a given rate. */
namespace SpeechSignals
{
    /** English speech from espeak-ng (about 8 s), resampled to rate, peak
        0.3, with a second of silence before and after. Empty when espeak-ng
        cannot be run. */
    juce::AudioBuffer<float> speech (double rate);

    enum class Language { english, chinese };

    /** The same in a language of espeak-ng's: English as above, or Mandarin
        Chinese (a sentence of about 6 s). */
    juce::AudioBuffer<float> speech (double rate, Language language);

    enum class Noise { white, fan, pink, brown };

    /** Steady noise of the same length: white (RMS 0.01, about -40 dBFS), a
        fan (mains hum at 100 Hz and its harmonics over a low rumble and a
        little hiss, about -40 dBFS), pink (-3 dB per octave, -40 dBFS) or
        brown (-6 dB per octave from a few Hz up: rumble, air conditioning;
        -25 dBFS). Seeded: the same every run. */
    juce::AudioBuffer<float> noise (Noise kind, int numSamples, double rate);

    const char* nameOf (Noise kind);

    /** The buffer scaled to an RMS of the given dBFS. */
    juce::AudioBuffer<float> atLevel (juce::AudioBuffer<float> buffer, double dbfs);

    /** A sung note: the fundamental with its harmonics falling 6 dB per
        octave, a natural vibrato (5.5 Hz, +-1.5 % of the pitch; 0 for a
        straight tone, which then drifts as a voice does, by 0.4 % on
        average), 50 ms fades in and out, RMS at the given dBFS, with `before`
        and `after` seconds of silence around it. */
    juce::AudioBuffer<float> sungNote (double rate, double frequency, double seconds, double dbfs,
                                       double before, double after, double vibratoDepth = 0.015);

    /** RMS level in dBFS of channel 0 over [start, start + length). */
    double levelDb (const juce::AudioBuffer<float>& buffer, int start, int length);

    /** a + b (same length). */
    juce::AudioBuffer<float> mix (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

    struct DenoiseFigures
    {
        double pauseReductionDb;    // noise energy in the speech pauses: input over output
        double speechChangeDb;      // output over clean speech, where the speech is loud
    };

    /** Figures of output (channel 0, delay samples behind the input) against
        the clean speech and the noisy input, over 10 ms frames: pauses are
        frames where the clean speech is silent (after the first 0.5 s, which
        the suppressor needs to hear the noise), speech frames where it is
        above -30 dBFS. */
    DenoiseFigures measure (const juce::AudioBuffer<float>& clean, const juce::AudioBuffer<float>& noisy,
                            const juce::AudioBuffer<float>& output, int delay, double rate);

    /** The lag (0..maxLag) at which output best matches input. */
    int findDelay (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int maxLag);

    /** Residual of output against the input delayed by delay, in dB below the
        input (over the samples both cover, channel 0). */
    double residualDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int delay);

    /** The fundamental frequency of a voiced stretch (autocorrelation, 60..1000 Hz). */
    double pitch (const float* samples, int numSamples, double rate);
}

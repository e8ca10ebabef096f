/*
 * Builds repeatable stereo signals from a rate and a length, and measures or rescales them with
 * LoudnessMeter. Generators write interleaved frames, two floats each, and the measuring functions
 * halve the vector's size to get the frame count back. Scaling to a loudness measures first, then
 * applies a single gain to all samples, so its result is as exact as the meter.
 */
#include "LoudnessSignals.h"
#include "Loudness/LoudnessMeter.h"

#include <cmath>
#include <random>

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

std::vector<float> LoudnessSignals::sine (double rate, double frequency, double amplitude, double phase, double seconds)
{
    const auto frames = (size_t) (rate * seconds);
    std::vector<float> out (frames * 2);
    for (size_t k = 0; k < frames; ++k)
        out[2 * k] = out[2 * k + 1] = (float) (amplitude * std::sin (twoPi * frequency * (double) k / rate + phase));
    return out;
}

std::vector<float> LoudnessSignals::voiceAndMusic (double rate, double seconds, bool music, double pauseSeconds)
{
    const auto frames = (size_t) (rate * seconds);
    std::vector<float> out (frames * 2);
    // The fixed seed makes the noise, and with it the measured loudness, repeat on every run.
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const double chords[][3] = { { 220.0, 277.2, 329.6 }, { 196.0, 246.9, 293.7 }, { 174.6, 220.0, 261.6 } };

    float low = 0.0f, band = 0.0f;
    for (size_t k = 0; k < frames; ++k)
    {
        const auto t = (double) k / rate;
        double m = 0.0;
        if (music)
        {
            // A new chord every 2 s, in rotation: t = 5 gives index 2, t = 6 starts again at 0.
            const auto& chord = chords[(int) (t / 2.0) % 3];
            for (auto f : chord)
                m += 0.06 * std::sin (twoPi * f * t) + 0.02 * std::sin (twoPi * 2.0 * f * t);
        }

        // The voice: noise through a crude band-pass, in syllables of 4 Hz,
        // silent for the pause at the end of every 2.5 + pause seconds.
        low += 0.2f * (noise (random) - low);
        // band follows low more slowly, so low - band drops the slow part while low has already
        // lost the sharpest. Both keep running through the pauses.
        band += 0.5f * (low - band);
        const auto cycle = std::fmod (t, 2.5 + pauseSeconds);
        // Squaring a 2 Hz sine gives four humps a second, none negative.
        const auto syllable = std::pow (std::sin (twoPi * 2.0 * t), 2.0);
        const auto v = cycle < 2.5 ? 0.5 * (low - band) * syllable : 0.0;

        out[2 * k] = (float) (m + v);
        // Music is a little quieter on the right, so the channels differ; the voice stays centred.
        out[2 * k + 1] = (float) (0.9 * m + v);
    }
    return out;
}

float LoudnessSignals::integratedLoudness (const std::vector<float>& signal, double rate)
{
    LoudnessMeter meter (rate);
    meter.addFrames (signal.data(), signal.size() / 2);
    return meter.getIntegrated();
}

float LoudnessSignals::truePeak (const std::vector<float>& signal, double rate)
{
    LoudnessMeter meter (rate);
    meter.addFrames (signal.data(), signal.size() / 2);
    return meter.getTruePeak();
}

std::vector<float> LoudnessSignals::atLoudness (std::vector<float> signal, double rate, float lufs)
{
    // Decibels to a factor: a signal at -17 wanted at -23 gets 10^(-6/20), about 0.5.
    const auto gain = (float) std::pow (10.0, (lufs - integratedLoudness (signal, rate)) / 20.0);
    for (auto& v : signal)
        v *= gain;
    return signal;
}

#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Signal helpers for tests and benchmarks that play into and record from a
    Pulse server with pacat/parec (float32le stereo raw files). */
namespace AudioSignals
{
    struct Tone
    {
        double frequency;
        double leftAmplitude, rightAmplitude;
    };

    /** Writes seconds of the summed tones as raw float32le stereo. */
    bool writeTones (const juce::File& file, const std::vector<Tone>& tones, double seconds, int sampleRate = 44100);

    /** Reads a raw float32le stereo file (interleaved samples). */
    std::vector<float> readRaw (const juce::File& file);

    /** Amplitude of one frequency in one channel over frames [start, start + count)
        (a single-bin DFT; use whole seconds for leakage-free figures). */
    double amplitude (const std::vector<float>& interleaved, int channel, double frequency,
                      int startFrame, int numFrames, int sampleRate = 44100);

    /** The median amplitude of a tone over short windows of one channel. A
        link that resamples a little to hold its level moves a tone by up to
        half a percent (5 Hz at 1 kHz), which a one-second bin all but misses;
        a window of a few cycles sees its level whole. */
    double toneLevel (const std::vector<float>& interleaved, int channel, double frequency,
                      int startFrame, int numFrames, int windowFrames, int sampleRate = 44100);

    /** Largest magnitude in one channel over a range of frames. */
    double peak (const std::vector<float>& interleaved, int channel, int startFrame, int numFrames);
}

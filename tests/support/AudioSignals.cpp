#include "support/AudioSignals.h"

#include <algorithm>
#include <cmath>

namespace AudioSignals
{
    bool writeTones (const juce::File& file, const std::vector<Tone>& tones, double seconds, int sampleRate)
    {
        const auto frames = (int) (seconds * sampleRate);
        std::vector<float> data ((size_t) frames * 2);

        for (int k = 0; k < frames; ++k)
        {
            double left = 0, right = 0;
            for (const auto& t : tones)
            {
                const auto s = std::sin (2.0 * juce::MathConstants<double>::pi * t.frequency * k / sampleRate);
                left += t.leftAmplitude * s;
                right += t.rightAmplitude * s;
            }
            data[(size_t) (2 * k)] = (float) left;
            data[(size_t) (2 * k + 1)] = (float) right;
        }

        file.deleteFile();
        return file.replaceWithData (data.data(), data.size() * sizeof (float));
    }

    std::vector<float> readRaw (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        // A trailing partial sample is dropped: 10 bytes give 2 floats. A file that cannot be read
        // gives an empty vector.
        std::vector<float> data (block.getSize() / sizeof (float));
        std::memcpy (data.data(), block.getData(), data.size() * sizeof (float));
        return data;
    }

    double amplitude (const std::vector<float>& x, int channel, double frequency, int startFrame, int numFrames, int sampleRate)
    {
        double re = 0, im = 0;
        for (int k = 0; k < numFrames; ++k)
        {
            const auto index = (size_t) (2 * (startFrame + k) + channel);
            // A range that runs past the end gives 0 instead of a figure from part of the data;
            // peak skips such frames instead.
            if (index >= x.size())
                return 0;
            const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * k / sampleRate;
            re += x[index] * std::cos (phase);
            im += x[index] * std::sin (phase);
        }
        // Over whole cycles a sine of amplitude 0.5 sums to 0.5 * numFrames / 2, so the factor 2 /
        // numFrames gives back 0.5, whatever the phase.
        return 2.0 * std::sqrt (re * re + im * im) / numFrames;
    }

    double toneLevel (const std::vector<float>& x, int channel, double frequency, int startFrame, int numFrames,
                      int windowFrames, int sampleRate)
    {
        std::vector<double> windows;
        for (int start = startFrame; start + windowFrames <= startFrame + numFrames; start += windowFrames)
            windows.push_back (amplitude (x, channel, frequency, start, windowFrames, sampleRate));
        if (windows.empty())
            return 0;
        std::nth_element (windows.begin(), windows.begin() + (long) windows.size() / 2, windows.end());
        return windows[windows.size() / 2];
    }

    double peak (const std::vector<float>& x, int channel, int startFrame, int numFrames)
    {
        double p = 0;
        for (int k = 0; k < numFrames; ++k)
        {
            const auto index = (size_t) (2 * (startFrame + k) + channel);
            if (index < x.size())
                p = juce::jmax (p, (double) std::abs (x[index]));
        }
        return p;
    }
}

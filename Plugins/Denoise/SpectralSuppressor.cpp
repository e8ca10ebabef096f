// Zuvtone's de-noise plug-in: our own spectral noise suppressor.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "NoiseSuppressor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** An in-place radix-2 complex FFT of one size, tables made up front. */
    class Fft
    {
    public:
        explicit Fft (int size) : n (size), reversed ((size_t) size), cosine ((size_t) size / 2), sine ((size_t) size / 2)
        {
            int bits = 0;
            while ((1 << bits) < n)
                ++bits;
            for (int i = 0; i < n; ++i)
            {
                int r = 0;
                for (int b = 0; b < bits; ++b)
                    r |= ((i >> b) & 1) << (bits - 1 - b);
                reversed[(size_t) i] = r;
            }
            for (int i = 0; i < n / 2; ++i)
            {
                cosine[(size_t) i] = (float) std::cos (2.0 * pi * i / n);
                sine[(size_t) i] = (float) -std::sin (2.0 * pi * i / n);
            }
        }

        /** Forward transform; the inverse is the forward one of the
            conjugate, conjugated and divided by the size. */
        void forward (float* re, float* im) const noexcept
        {
            for (int i = 0; i < n; ++i)
            {
                const auto j = reversed[(size_t) i];
                if (j > i)
                {
                    std::swap (re[i], re[j]);
                    std::swap (im[i], im[j]);
                }
            }

            for (int length = 2; length <= n; length <<= 1)
            {
                const auto half = length / 2, step = n / length;
                for (int start = 0; start < n; start += length)
                {
                    for (int k = 0; k < half; ++k)
                    {
                        const auto wr = cosine[(size_t) (k * step)], wi = sine[(size_t) (k * step)];
                        const auto a = start + k, b = a + half;
                        const auto tr = re[b] * wr - im[b] * wi;
                        const auto ti = re[b] * wi + im[b] * wr;
                        re[b] = re[a] - tr;
                        im[b] = im[a] - ti;
                        re[a] += tr;
                        im[a] += ti;
                    }
                }
            }
        }

    private:
        int n;
        std::vector<int> reversed;
        std::vector<float> cosine, sine;
    };

    int nextPowerOfTwo (int v)
    {
        int p = 1;
        while (p < v)
            p <<= 1;
        return p;
    }

    /** Short-time spectral suppression: 5 ms hops, windows of two hops
        (square-root Hann for analysis and synthesis, so an untouched
        spectrum gives the input back exactly), a softened Wiener gain from a
        decision-directed estimate of each bin's speech-to-noise ratio, never
        below the depth's floor. The noise spectrum is learnt only from the
        frames the caller calls noise: the suppressor never decides on its
        own that a held sound has become the background. */
    class SpectralSuppressor final : public NoiseSuppressor
    {
    public:
        explicit SpectralSuppressor (int sampleRate)
            : hop ((sampleRate + 100) / 200),
              window (2 * hop),
              fftSize (nextPowerOfTwo (window)),
              bins (fftSize / 2 + 1),
              fft (fftSize),
              shape ((size_t) window),
              analysis ((size_t) window, 0.0f),
              overlap ((size_t) window, 0.0f),
              re ((size_t) fftSize), im ((size_t) fftSize),
              noise ((size_t) bins, 0.0f),
              previousClean ((size_t) bins, 0.0f),
              learnCoefficient ((float) (1.0 - std::exp (-hop / (noiseSeconds * sampleRate))))
        {
            for (int i = 0; i < window; ++i)
                shape[(size_t) i] = (float) std::sqrt (0.5 * (1.0 - std::cos (2.0 * pi * i / window)));
            setDepth (1.0f);
        }

        int getFrameSize() const override    { return hop; }
        // The output is the older half of the window: one hop late.
        int getDelaySamples() const override { return hop; }

        void setDepth (float depth) override
        {
            floorGain = (float) std::pow (10.0, -std::clamp (depth, 0.0f, 1.0f) * maxAttenuationDb / 20.0);
        }

        void reset() override
        {
            for (auto* v : { &analysis, &overlap, &noise, &previousClean })
                std::fill (v->begin(), v->end(), 0.0f);
            learntFrames = 0;
        }

        void processFrame (float* frame, bool isNoise) override
        {
            std::copy (analysis.begin() + hop, analysis.end(), analysis.begin());
            std::copy (frame, frame + hop, analysis.end() - hop);

            for (int i = 0; i < window; ++i)
            {
                re[(size_t) i] = analysis[(size_t) i] * shape[(size_t) i];
                im[(size_t) i] = 0.0f;
            }
            std::fill (re.begin() + window, re.end(), 0.0f);
            std::fill (im.begin() + window, im.end(), 0.0f);
            fft.forward (re.data(), im.data());

            if (isNoise)
                learn();

            for (int k = 0; k < bins; ++k)
            {
                const auto power = re[(size_t) k] * re[(size_t) k] + im[(size_t) k] * im[(size_t) k];
                auto gain = 1.0f;
                if (learntFrames > 0)
                {
                    const auto n = noise[(size_t) k] + 1.0e-20f;
                    const auto posterior = power / n;
                    const auto prior = directedWeight * previousClean[(size_t) k] / n
                                     + (1.0f - directedWeight) * std::max (posterior - 1.0f, 0.0f);
                    // The Wiener gain to the power 0.75: a little gentler on
                    // the voice's weak parts, the pauses still go to the floor.
                    const auto wiener = prior / (1.0f + prior);
                    const auto root = std::sqrt (wiener);
                    gain = std::max (floorGain, root * std::sqrt (root));
                }
                previousClean[(size_t) k] = gain * gain * power;

                re[(size_t) k] *= gain;
                im[(size_t) k] *= gain;
                if (k > 0 && k < fftSize / 2)
                {
                    // The mirrored bin of a real signal's spectrum: the conjugate.
                    re[(size_t) (fftSize - k)] = re[(size_t) k];
                    im[(size_t) (fftSize - k)] = -im[(size_t) k];
                }
            }

            // Inverse: conjugate, forward, conjugate (the real part only is
            // needed), scale.
            for (int k = 0; k < fftSize; ++k)
                im[(size_t) k] = -im[(size_t) k];
            fft.forward (re.data(), im.data());

            const auto scale = 1.0f / (float) fftSize;
            for (int i = 0; i < window; ++i)
                overlap[(size_t) i] += re[(size_t) i] * scale * shape[(size_t) i];

            std::copy (overlap.begin(), overlap.begin() + hop, frame);
            std::copy (overlap.begin() + hop, overlap.end(), overlap.begin());
            std::fill (overlap.end() - hop, overlap.end(), 0.0f);
        }

    private:
        static constexpr float maxAttenuationDb = 40.0f;
        static constexpr double noiseSeconds = 0.2;      // memory of the noise spectrum
        static constexpr float directedWeight = 0.96f;
        static constexpr int averagedFrames = 40;        // the first ones are averaged plainly

        void learn()
        {
            const auto weight = learntFrames < averagedFrames ? 1.0f / (float) (learntFrames + 1) : learnCoefficient;
            for (int k = 0; k < bins; ++k)
            {
                const auto power = re[(size_t) k] * re[(size_t) k] + im[(size_t) k] * im[(size_t) k];
                noise[(size_t) k] += weight * (power - noise[(size_t) k]);
            }
            ++learntFrames;
        }

        const int hop, window, fftSize, bins;
        Fft fft;
        std::vector<float> shape, analysis, overlap, re, im, noise, previousClean;
        const float learnCoefficient;
        float floorGain = 0.01f;
        int learntFrames = 0;
    };
}

std::unique_ptr<NoiseSuppressor> makeSpectralSuppressor (int sampleRate)
{
    return std::make_unique<SpectralSuppressor> (sampleRate);
}

// Zuvtone's de-noise plug-in: speexdsp's preprocessor as a noise suppressor.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "NoiseSuppressor.h"

#include <speex/speex_preprocess.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    /** 5 ms frames: the frame collection and the preprocessor's overlap then
        delay the voice by 10 ms in all (10 ms frames suppress no better on
        speech and cost twice the latency). */
    int frameSizeFor (int sampleRate) { return (sampleRate + 100) / 200; }

    /** The preprocessor works on 16-bit frames; its floating-point build keeps
        the inside in float, so only the frame edges are quantised. Depth maps
        onto the largest attenuation of noise, 0 dB .. maxAttenuationDb. */
    class SpeexSuppressor final : public NoiseSuppressor
    {
    public:
        explicit SpeexSuppressor (int sampleRate)
            : frameSize (frameSizeFor (sampleRate)),
              state (speex_preprocess_state_init (frameSize, sampleRate)),
              samples ((size_t) frameSize)
        {
            int on = 1, off = 0;
            speex_preprocess_ctl (state, SPEEX_PREPROCESS_SET_DENOISE, &on);
            speex_preprocess_ctl (state, SPEEX_PREPROCESS_SET_AGC, &off);
            speex_preprocess_ctl (state, SPEEX_PREPROCESS_SET_DEREVERB, &off);
            setDepth (1.0f);
        }

        ~SpeexSuppressor() override { speex_preprocess_state_destroy (state); }

        int getFrameSize() const override   { return frameSize; }
        // The preprocessor overlaps each frame with the one before: its output
        // is one frame late.
        int getDelaySamples() const override { return frameSize; }

        void setDepth (float depth) override
        {
            int attenuation = -(int) std::lround (std::clamp (depth, 0.0f, 1.0f) * maxAttenuationDb);
            if (attenuation != currentAttenuation)
            {
                speex_preprocess_ctl (state, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &attenuation);
                currentAttenuation = attenuation;
            }
        }

        void processFrame (float* frame, bool) override
        {
            for (int i = 0; i < frameSize; ++i)
                samples[(size_t) i] = (spx_int16_t) std::lrint (std::clamp (frame[i], -1.0f, 1.0f) * 32767.0f);

            speex_preprocess_run (state, samples.data());

            for (int i = 0; i < frameSize; ++i)
                frame[i] = (float) samples[(size_t) i] * (1.0f / 32767.0f);
        }

    private:
        static constexpr float maxAttenuationDb = 40.0f;

        int frameSize;
        SpeexPreprocessState* state;
        std::vector<spx_int16_t> samples;
        int currentAttenuation = 1;
    };
}

std::unique_ptr<NoiseSuppressor> makeSpeexSuppressor (int sampleRate)
{
    return std::make_unique<SpeexSuppressor> (sampleRate);
}

// Zuvtone's de-noise plug-in: WebRTC's audio processing module as a noise suppressor.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "NoiseSuppressor.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <algorithm>

namespace
{
    /** The module takes 10 ms frames at any rate and works inside at its
        nearest own rate (8/16/32/48 kHz). Depth picks its suppression level;
        depth 0 switches the suppression off (the high-pass stays). */
    class WebRtcSuppressor final : public NoiseSuppressor
    {
    public:
        explicit WebRtcSuppressor (int sampleRate)
            : config (sampleRate, 1),
              processor (webrtc::AudioProcessing::Create())
        {
            processor->high_pass_filter()->Enable (true);
            processor->noise_suppression()->Enable (true);
            processor->Initialize (webrtc::ProcessingConfig { { config, config, config, config } });
            setDepth (1.0f);
        }

        int getFrameSize() const override    { return (int) config.num_frames(); }
        int getDelaySamples() const override { return 0; }

        void setDepth (float depth) override
        {
            const int level = depth <= 0.0f ? -1 : std::min (3, (int) (depth * 4.0f));
            if (level == currentLevel)
                return;

            currentLevel = level;
            processor->noise_suppression()->Enable (level >= 0);
            if (level >= 0)
                processor->noise_suppression()->set_level ((webrtc::NoiseSuppression::Level) level);
        }

        void processFrame (float* frame, bool) override
        {
            float* channels[] = { frame };
            processor->ProcessStream (channels, config, config, channels);
        }

    private:
        webrtc::StreamConfig config;
        std::unique_ptr<webrtc::AudioProcessing> processor;
        int currentLevel = -2;
    };
}

std::unique_ptr<NoiseSuppressor> makeWebRtcSuppressor (int sampleRate)
{
    return std::make_unique<WebRtcSuppressor> (sampleRate);
}

// Zuvtone's de-noise plug-in: the speech noise suppressors it can run on.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include <memory>

/** One channel of speech noise suppression from a voice-processing library,
    in frames of a fixed length at the host's sample rate. No JUCE here, so the
    benchmark measures ours and the libraries side by side through the same
    interface.

    Made and destroyed off the audio thread; setDepth and processFrame run on
    the audio thread and neither allocates nor locks. */
class NoiseSuppressor
{
public:
    virtual ~NoiseSuppressor() = default;

    /** Samples per frame at the host rate. */
    virtual int getFrameSize() const = 0;

    /** How many samples the library itself delays the signal by, on top of
        the frame collection (as far as the library tells; the benchmark
        measures it). */
    virtual int getDelaySamples() const = 0;

    /** Suppression depth, 0 (none) .. 1 (strongest). Takes effect from the
        next frame. */
    virtual void setDepth (float depth) = 0;

    /** Forgets the signal and the noise heard so far (ours; a library keeps
        what it learnt). */
    virtual void reset() {}

    /** Suppresses the noise of one frame in place. isNoise says that the
        frame holds nothing but the background (VoiceDetector): a suppressor
        of ours learns the noise from those frames only; the libraries keep
        their own estimate and ignore it. */
    virtual void processFrame (float* frame, bool isNoise) = 0;
};

/** Our own: 5 ms hops in 10 ms windows at any rate, the noise learnt where
    the caller says there is only noise. What the plug-in ships. */
std::unique_ptr<NoiseSuppressor> makeSpectralSuppressor (int sampleRate);

/** speexdsp's preprocessor (noise suppression only), 5 ms frames at any rate;
    it learns the noise by itself, from the quietest stretch of the last
    second or so, and so takes a note held longer for noise. */
std::unique_ptr<NoiseSuppressor> makeSpeexSuppressor (int sampleRate);

/** WebRTC's audio processing module (noise suppression and high-pass), 10 ms
    frames; rates other than its own are resampled inside the module. Null when
    the library is not built in. */
std::unique_ptr<NoiseSuppressor> makeWebRtcSuppressor (int sampleRate);

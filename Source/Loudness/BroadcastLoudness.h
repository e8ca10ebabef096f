#pragma once

#include "Engine/AudioRing.h"
#include "Loudness/LoudnessMeter.h"
#include "Loudness/LoudnessTarget.h"
#include "Loudness/TruePeakLimiter.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <vector>

/** The broadcast's loudness stage, the last thing the mix does to the
    broadcast before it goes to the card: the loudness target's gain, then the
    true-peak limiter; and the meter of what goes out.

    The audio thread runs process() once per block. It never waits: the gain
    it applies is an atomic the meter thread sets, and what it measures is
    copied into a lock-free ring (a block that does not fit is left out of the
    measurement, never waited for). The meter thread ("loudness meter") drains
    the ring every 20 ms into libebur128, publishes the readings as atomics
    for the engine page, and steps the loudness target every 100 ms of audio.

    prepare() runs as the device starts (no block runs), stop() at close;
    setters and getters on any thread. */
class BroadcastLoudness : private juce::Thread
{
public:
    BroadcastLoudness();
    ~BroadcastLoudness() override;

    /** Sizes everything for the device and (re)starts the meter thread;
        without it (tests, offline runs) measurePending() does its work. */
    void prepare (double sampleRate, int blockSize, bool withMeterThread = true);

    /** What the meter thread does on each wake, in the caller's thread: for
        runs without the thread. */
    void measurePending();
    /** Stops the meter thread (the readings keep their last values). */
    void stop();

    /** The broadcast of one block (audio thread). The voice bus holds the
        voice; with music given (stereo mix) it gets the music added, as the
        mix does. When the gain or the limiter is in use, the voice bus is
        made the finished broadcast: (voice + music) x level / 100, the gain,
        the limiter; the caller then sends it at level 100 without music, and
        true comes back. Otherwise the bus is left alone, false comes back and
        the caller mixes as without this stage (only measured here). */
    bool process (float* voiceLeft, float* voiceRight, const float* musicLeft, const float* musicRight,
                  float level, int n) noexcept;

    /** Whether process() will make the voice bus the finished broadcast this
        block (audio thread): the limiter is on or a gain is applied or ramping. */
    bool shapesBroadcast() const noexcept
    {
        return limiterOn.load (std::memory_order_relaxed) || targetGain.load (std::memory_order_relaxed) != 1.0f
            || appliedGain != 1.0f;
    }

    void setLimiterEnabled (bool on) noexcept   { limiter.setEnabled (on); limiterOn.store (on); }
    bool isLimiterEnabled() const noexcept      { return limiterOn.load(); }
    void setCeilingDb (float db) noexcept       { limiter.setCeilingDb (db); }
    float getCeilingDb() const noexcept         { return limiter.getCeilingDb(); }
    /** Whether the meter is fed (on by default; off leaves the mix as if the stage were not there). */
    void setMeasuring (bool on) noexcept        { measuring.store (on); }
    /** 0 (off), or a target in LUFS (-14, -16, -23). */
    void setLoudnessTarget (int lufs) noexcept  { targetLufs.store (lufs); }
    int getLoudnessTarget() const noexcept      { return targetLufs.load(); }

    /** The delay the stage adds while the limiter is on, in samples. */
    int getLatencySamples() const noexcept      { return limiter.getLatencySamples(); }

    struct Reading
    {
        float momentary = LoudnessMeter::minusInfinity;
        float shortTerm = LoudnessMeter::minusInfinity;
        float integrated = LoudnessMeter::minusInfinity;
        float truePeak = LoudnessMeter::minusInfinity;   // since the last reset
        float targetGainDb = 0.0f;
        float limiterGainDb = 0.0f;                       // the deepest reduction since the last reading
    };

    /** The newest readings (any thread). */
    Reading getReading() noexcept;

    /** Starts the integrated value and the peak over (any thread; the meter thread does it). */
    void resetIntegrated() noexcept             { resetRequested.store (true); }

    /** Frames of the broadcast the meter has taken in since prepare (any thread). */
    juce::int64 getMeasuredFrames() const noexcept { return measuredFrames.load(); }

private:
    void run() override;
    void sizeFor (double sampleRate, int blockSize);
    void measure (const float* interleaved, size_t frames);

    TruePeakLimiter limiter;
    std::atomic<bool> limiterOn { false };
    std::atomic<bool> measuring { true };   // the engine starts plain; the settings switch it on
    std::atomic<int> targetLufs { 0 };
    std::atomic<float> targetGain { 1.0f };          // linear; set by the meter thread
    float appliedGain = 1.0f;                        // audio thread: ramps to targetGain per block

    AudioRing ring;
    std::vector<float> interleaved;                  // the audio thread's copy for the ring
    int chunkFrames = 0;
    double rate = 48000.0;

    // The meter thread's.
    LoudnessMeter meter;
    LoudnessTarget target;
    std::vector<float> drained;
    size_t framesToNextStep = 0;

    std::atomic<float> momentary { LoudnessMeter::minusInfinity }, shortTerm { LoudnessMeter::minusInfinity },
                       integrated { LoudnessMeter::minusInfinity }, truePeak { LoudnessMeter::minusInfinity },
                       gainDb { 0.0f };
    std::atomic<bool> resetRequested { false };
    std::atomic<juce::int64> measuredFrames { 0 };

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<juce::int64>::is_always_lock_free);
};

#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

/** The broadcast's last stage: a look-ahead limiter that keeps the true
    (inter-sample) peak of its output at or below a ceiling in dBTP.

    How it works. The input's peaks are found between the samples too: a
    4x polyphase interpolator (windowed sinc, interpolationHalfLength taps on
    each side) gives three values between every two samples, and each sample
    is given the largest magnitude of itself and of the intervals on either
    side. The gain a sample needs (ceiling / peak, else 1) is held as the
    minimum over the look-ahead window, released slowly towards 1, and then
    averaged over the same window: the average of a window of values that all
    hold a peak's gain is never above it, so the audio, delayed by the window
    and the interpolator, meets every peak at or below its gain, with a ramp
    instead of a step. Both channels share one gain (the stereo image stays).

    Blocks whose samples cannot reach the ceiling even between the samples
    (their largest magnitude times the interpolator's gain bound stays below)
    while the gain rests at 1 are only delayed: quiet speech costs a copy.

    prepare() allocates (device start); process() runs on the audio thread:
    no allocation, no locks. The ceiling and the switch are atomics any
    thread may set; they apply from the next block. */
class TruePeakLimiter
{
public:
    static constexpr int oversampling = 4;
    static constexpr int interpolationHalfLength = 6;
    static constexpr double lookAheadSeconds = 0.001;
    static constexpr double releaseSeconds = 0.08;
    /** Kept below the ceiling: the interpolator and a true-peak meter's own
        filter do not agree to the last tenth of a dB. */
    static constexpr float safetyMarginDb = 0.2f;

    TruePeakLimiter();

    /** Sizes the delay and the windows for the rate and resets the state. */
    void prepare (double sampleRate);

    /** Clears the delayed audio and the gain (message or device thread, while no block runs). */
    void reset() noexcept;

    void setCeilingDb (float dbTruePeak) noexcept   { ceilingDb.store (dbTruePeak); }
    float getCeilingDb() const noexcept             { return ceilingDb.load(); }
    void setEnabled (bool on) noexcept              { enabled.store (on); }
    bool isEnabled() const noexcept                 { return enabled.load(); }

    /** The delay the stage adds, in samples (look-ahead and interpolator). */
    int getLatencySamples() const noexcept          { return latency; }

    /** The smallest gain applied since the last call (1 = untouched); any thread. */
    float takeSmallestGain() noexcept               { return smallestGain.exchange (1.0f); }

    /** Limits one block in place (audio thread). Disabled, the audio is only
        delayed, so switching it keeps the timing. */
    void process (float* left, float* right, int n) noexcept;

private:
    void processSample (float& left, float& right, float ceiling) noexcept;
    float intervalPeak (const float* history, std::int64_t newest) const noexcept;
    /** The quiet blocks' path: one channel delayed by the latency, in block copies. */
    void delayOnly (float* x, float* delay, float* history, float* spare, int n) noexcept;

    std::atomic<float> ceilingDb { -1.0f };
    std::atomic<bool> enabled { true };
    std::atomic<float> smallestGain { 1.0f };

    // Interpolator: phases 1..3 of 4, taps for the samples newest-2H+1 .. newest.
    float phaseTaps[oversampling - 1][2 * interpolationHalfLength] {};
    float tapBound = 1.0f;   // the largest sum of |taps| of a phase

    int window = 1;          // look-ahead window in samples
    int latency = 0;
    double releaseCoefficient = 0.0, inverseWindow = 1.0;

    // Per-channel history for the interpolator and the delay line (power-of-two rings).
    std::vector<float> historyLeft, historyRight, delayLeft, delayRight, spareLeft, spareRight;
    int historySize = 1, historyMask = 0, delaySize = 1, delayMask = 0;
    std::int64_t position = 0;   // samples seen, taken modulo the rings' sizes by the masks

    float previousIntervalPeak = 0.0f;
    // Minimum over the window: a monotonic queue of (gain, time) in a ring.
    std::vector<float> queueGain;
    std::vector<std::int64_t> queueTime;
    std::int64_t queueHead = 0, queueTail = 0, time = 0;
    int queueMask = 0;
    float released = 1.0f;
    // The average of the released gain over the window.
    std::vector<float> boxValues;
    int boxIndex = 0;
    double boxSum = 0.0;
    int idleSamples = 0;     // samples since the gain last differed from 1
    int quietRun = 0;        // newest samples that cannot reach the ceiling even between samples
    float lowestGain = 1.0f; // of the block being processed

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
};

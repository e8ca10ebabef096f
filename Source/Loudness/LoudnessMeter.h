#pragma once

#include <memory>

/** EBU R128 loudness of a stereo signal, measured by libebur128: momentary
    (400 ms), short-term (3 s) and integrated loudness in LUFS and the true
    peak in dBTP. A plain measuring object: one thread feeds and reads it
    (the broadcast's meter thread, a clip's import, a test). Silence reads
    minusInfinity. */
class LoudnessMeter
{
public:
    static constexpr float minusInfinity = -1000.0f;

    explicit LoudnessMeter (double sampleRate = 48000.0, int channels = 2);
    ~LoudnessMeter();

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    /** Starts over (the integrated value and the peak too), at the rate. */
    void reset (double sampleRate);
    void reset();

    /** Adds frames of interleaved samples (channels values per frame). */
    void addFrames (const float* interleaved, size_t frames);

    float getMomentary() const;
    float getShortTerm() const;
    float getIntegrated() const;
    /** The largest true peak since the last reset, over all channels, in dBTP. */
    float getTruePeak() const;
    /** The largest true peak of the last addFrames call, in dBTP. */
    float getRecentTruePeak() const;

    double getSampleRate() const noexcept { return rate; }
    bool isValid() const noexcept { return state != nullptr; }

private:
    float largestPeak (bool recent) const;

    struct State;   // libebur128's state (an unnamed struct there, so it is wrapped)
    std::unique_ptr<State> state;
    double rate;
    int numChannels;
};

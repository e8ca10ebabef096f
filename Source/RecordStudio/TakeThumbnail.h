#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>
#include <vector>

/** The waveform of the take being recorded, in memory of a fixed size.

    Each point holds the lowest and highest sample of 512 source samples per
    channel (8-bit, as JUCE's thumbnails keep them). The points (1 MB) are
    allocated once, at the first reset; when a take outgrows them (about 50 minutes at 44.1 kHz), every two
    neighbours merge into one and a point covers twice as many samples, so an
    hour-long take keeps recording in the same memory and still has more
    points than the view's 20 pixels per second until it is past seven hours.

    addBlock runs on the audio thread, drawing on the message thread; both hold
    the thumbnail's lock for the few microseconds they touch the points (the
    merge, once per doubling, takes about a millisecond). */
class TakeThumbnail
{
public:
    static constexpr int samplesPerPoint = 512;
    static constexpr int maxChannels = 2;

    explicit TakeThumbnail (int capacityInPoints = 1 << 18);

    /** Empties the thumbnail for a take of the given format. Message thread. */
    void reset (int numChannels, double sampleRate);

    /** Audio thread: appends a block (channels beyond the thumbnail's are ignored). */
    void addBlock (const float* const* channels, int numChannels, int numSamples) noexcept;

    int getNumChannels() const noexcept;
    double getSampleRate() const noexcept;
    juce::int64 getNumSamples() const noexcept;
    /** Seconds of audio added since the last reset. */
    double getTotalLength() const noexcept;
    /** Source samples each point covers now (512, then doubled at each merge). */
    int getSamplesPerPoint() const noexcept;

    /** The lowest and highest value in a time range of one channel (0, 0 when empty). */
    void getApproximateMinMax (double startTime, double endTime, int channel, float& minValue, float& maxValue) const;

    /** Draws every channel stacked in the area, the area's left and right
        edges being the given times, one vertical line per pixel column. */
    void drawChannels (juce::Graphics&, juce::Rectangle<int> area, double startTime, double endTime, float verticalZoom) const;

private:
    struct MinMax { juce::int8 low = 0, high = 0; };

    void mergePairs() noexcept;
    void collectLines (juce::RectangleList<float>&, juce::Rectangle<int> area, double startTime, double endTime,
                       float verticalZoom) const;
    void rangeOf (int channel, juce::int64 firstPoint, juce::int64 endPoint, int& low, int& high) const noexcept;

    juce::CriticalSection lock;
    const int capacity;
    std::vector<MinMax> points[maxChannels];
    int numChannels = 0;
    double sampleRate = 0;
    int pointSamples = samplesPerPoint;
    juce::int64 numPoints = 0;          // complete points
    juce::int64 totalSamples = 0;

    // The point being filled.
    int partialCount = 0;
    float partialLow[maxChannels] {}, partialHigh[maxChannels] {};
};

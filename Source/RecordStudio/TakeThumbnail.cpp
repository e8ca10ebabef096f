/*
 * Condenses incoming audio into 8-bit low/high points and draws them as vertical lines. addBlock
 * gathers samples in a float partial point, stores it once full and calls mergePairs when the
 * arrays have no room left; reading goes through rangeOf. The public methods take the lock, while
 * mergePairs, collectLines and rangeOf rely on their caller holding it. reset must run before the
 * first block, because it sizes the arrays and sets the channel count.
 */
#include "RecordStudio/TakeThumbnail.h"

namespace
{
    // Maps 1.0 to 127 and 0.25 to 32; louder samples clip at 127 or -127, so the cast to int8
    // cannot overflow.
    juce::int8 toPointValue (float value) noexcept
    {
        return (juce::int8) juce::jlimit (-127, 127, juce::roundToInt (value * 127.0f));
    }
}

// Rounded down to an even number, at least 2, so that mergePairs finds a partner for each point: 7
// becomes 6.
TakeThumbnail::TakeThumbnail (int capacityInPoints)
    : capacity (juce::jmax (2, capacityInPoints & ~1))
{
}

void TakeThumbnail::reset (int newNumChannels, double newSampleRate)
{
    // The points are allocated with the first take, never on the audio thread.
    const juce::ScopedLock sl (lock);
    for (auto& channel : points)
        channel.resize ((size_t) capacity);

    numChannels = juce::jlimit (0, maxChannels, newNumChannels);
    sampleRate = newSampleRate;
    pointSamples = samplesPerPoint;
    numPoints = 0;
    totalSamples = 0;
    partialCount = 0;
}

void TakeThumbnail::addBlock (const float* const* channels, int channelsGiven, int numSamples) noexcept
{
    const juce::ScopedLock sl (lock);
    if (numChannels == 0)
        return;   // not reset for a take yet

    const auto count = juce::jmin (numChannels, channelsGiven);

    for (int i = 0; i < numSamples;)
    {
        // Extremes start at 0, so low is never above 0 nor high below it. A channel the blocks do
        // not bring keeps 0, 0.
        if (partialCount == 0)
            for (int c = 0; c < maxChannels; ++c)
                partialLow[c] = partialHigh[c] = 0.0f;

        // Stops at the point's edge: with 500 of 512 samples filled, a block of 2560 is taken as
        // 12, four times 512, then 500 left partial.
        const auto todo = juce::jmin (numSamples - i, pointSamples - partialCount);

        for (int c = 0; c < count; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c] + i, todo);
            partialLow[c] = juce::jmin (partialLow[c], range.getStart());
            partialHigh[c] = juce::jmax (partialHigh[c], range.getEnd());
        }

        i += todo;
        partialCount += todo;
        totalSamples += todo;

        if (partialCount == pointSamples)
        {
            if (numPoints == capacity)
                mergePairs();

            for (int c = 0; c < maxChannels; ++c)
                points[c][(size_t) numPoints] = { toPointValue (partialLow[c]), toPointValue (partialHigh[c]) };

            ++numPoints;
            partialCount = 0;
        }
    }
}

// Works in place: slot i is written after slots 2i and 2i + 1 are read, and later steps read only
// higher slots.
void TakeThumbnail::mergePairs() noexcept
{
    for (auto& channel : points)
        for (int i = 0; i < capacity / 2; ++i)
            channel[(size_t) i] = { juce::jmin (channel[(size_t) (2 * i)].low, channel[(size_t) (2 * i + 1)].low),
                                    juce::jmax (channel[(size_t) (2 * i)].high, channel[(size_t) (2 * i + 1)].high) };

    numPoints = capacity / 2;
    pointSamples *= 2;
}

int TakeThumbnail::getNumChannels() const noexcept        { const juce::ScopedLock sl (lock); return numChannels; }
double TakeThumbnail::getSampleRate() const noexcept      { const juce::ScopedLock sl (lock); return sampleRate; }
juce::int64 TakeThumbnail::getNumSamples() const noexcept { const juce::ScopedLock sl (lock); return totalSamples; }
int TakeThumbnail::getSamplesPerPoint() const noexcept    { const juce::ScopedLock sl (lock); return pointSamples; }

double TakeThumbnail::getTotalLength() const noexcept
{
    const juce::ScopedLock sl (lock);
    return sampleRate > 0 ? (double) totalSamples / sampleRate : 0.0;
}

void TakeThumbnail::rangeOf (int channel, juce::int64 firstPoint, juce::int64 endPoint, int& low, int& high) const noexcept
{
    low = high = 0;
    // Points not yet stored are cut off; a range wholly past the end becomes empty and yields 0,
    // 0.
    firstPoint = juce::jlimit ((juce::int64) 0, numPoints, firstPoint);
    endPoint = juce::jlimit (firstPoint, numPoints, endPoint);

    for (auto i = firstPoint; i < endPoint; ++i)
    {
        const auto& p = points[channel][(size_t) i];
        low = juce::jmin (low, (int) p.low);
        high = juce::jmax (high, (int) p.high);
    }
}

void TakeThumbnail::getApproximateMinMax (double startTime, double endTime, int channel, float& minValue, float& maxValue) const
{
    const juce::ScopedLock sl (lock);
    minValue = maxValue = 0.0f;
    if (channel < 0 || channel >= numChannels || sampleRate <= 0)
        return;

    int low = 0, high = 0;
    // Start rounds down and end rounds up, so partly touched points count: 0 to 0.05 s at 44100 Hz
    // is 2205 samples, 4.3 points of 512, hence points 0 to 4.
    rangeOf (channel, (juce::int64) (startTime * sampleRate) / pointSamples,
             (juce::int64) std::ceil (endTime * sampleRate / pointSamples), low, high);
    minValue = (float) low / 127.0f;
    maxValue = (float) high / 127.0f;
}

void TakeThumbnail::drawChannels (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                                  float verticalZoom) const
{
    // Collect the lines under the lock, paint them after it (the audio thread waits on it).
    juce::RectangleList<float> lines;
    {
        const juce::ScopedLock sl (lock);
        collectLines (lines, area, startTime, endTime, verticalZoom);
    }
    g.fillRectList (lines);
}

void TakeThumbnail::collectLines (juce::RectangleList<float>& lines, juce::Rectangle<int> area, double startTime,
                                  double endTime, float verticalZoom) const
{
    if (numChannels == 0 || numPoints == 0 || sampleRate <= 0 || area.isEmpty() || endTime <= startTime)
        return;

    // At 44100 Hz, 512 samples per point and 20 pixels per second this is about 4.3, so column 0
    // reads points 0 to 3 and column 1 points 4 to 7.
    const auto pointsPerPixel = (endTime - startTime) * sampleRate / pointSamples / area.getWidth();
    const auto firstPoint = startTime * sampleRate / pointSamples;
    const auto bandHeight = area.getHeight() / numChannels;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto band = area.withHeight (bandHeight).translated (0, c * bandHeight).toFloat();
        const auto middle = band.getCentreY();
        const auto scale = band.getHeight() * 0.5f * verticalZoom / 127.0f;

        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto from = (juce::int64) (firstPoint + x * pointsPerPixel);
            // One column's end is the next one's start, so no point is skipped; the minimum of one
            // repeats points when a pixel covers less than one.
            const auto to = juce::jmax (from + 1, (juce::int64) (firstPoint + (x + 1) * pointsPerPixel));
            if (from >= numPoints)
                break;

            int low = 0, high = 0;
            rangeOf (c, from, to, low, high);
            // y grows downwards, so high sets the top. Clamping to the band keeps a zoomed wave
            // out of its neighbour, and silence still gets a line one pixel high.
            const auto top = juce::jmax (band.getY(), middle - (float) high * scale);
            const auto bottom = juce::jmin (band.getBottom(), middle - (float) low * scale);
            lines.addWithoutMerging ({ band.getX() + (float) x, top, 1.0f, juce::jmax (1.0f, bottom - top) });
        }
    }
}

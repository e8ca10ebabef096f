#include "Loudness/LoudnessTarget.h"

#include <algorithm>
#include <cmath>

namespace
{
    double energyOf (float lufs) { return std::pow (10.0, ((double) lufs + 0.691) / 10.0); }
    float lufsOf (double energy) { return (float) (-0.691 + 10.0 * std::log10 (energy)); }
}

void LoudnessTarget::setTarget (int lufs) noexcept
{
    target = lufs < 0 ? lufs : 0;
}

void LoudnessTarget::reset() noexcept
{
    gainDb = 0.0f;
    filled = next = 0;
}

float LoudnessTarget::getWindowLevel() const noexcept
{
    // Blocks in time order, oldest first.
    std::array<float, windowBlocks> ordered {};
    for (int i = 0; i < filled; ++i)
        ordered[(size_t) i] = blocks[(size_t) ((next - filled + i + windowBlocks) % windowBlocks)];

    // The absolute gate, then the relative gate below the mean of what passed it.
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < filled; ++i)
        if (ordered[(size_t) i] > absoluteGateLufs)
        {
            sum += energyOf (ordered[(size_t) i]);
            ++count;
        }
    if (count < minimumActiveBlocks)
        return absoluteGateLufs - 1.0f;

    const auto gate = std::max (lufsOf (sum / count) - relativeGateLu, absoluteGateLufs);

    // A block whose 400 ms reach into a pause (a gated block next to it) is
    // part pause: it would pull the level down at every pause's edges.
    constexpr int reach = 4;
    sum = 0.0;
    count = 0;
    for (int i = 0; i < filled; ++i)
    {
        bool clean = true;
        for (int j = std::max (0, i - reach); j <= std::min (filled - 1, i + reach) && clean; ++j)
            clean = ordered[(size_t) j] > gate;
        if (clean)
        {
            sum += energyOf (ordered[(size_t) i]);
            ++count;
        }
    }

    return count >= minimumActiveBlocks ? lufsOf (sum / count) : absoluteGateLufs - 1.0f;
}

float LoudnessTarget::update (float momentaryBeforeGain) noexcept
{
    blocks[(size_t) next] = std::isfinite (momentaryBeforeGain) ? momentaryBeforeGain : absoluteGateLufs - 100.0f;
    next = (next + 1) % windowBlocks;
    filled = std::min (filled + 1, windowBlocks);

    const auto step = (float) (maxRateDbPerSecond * blockSeconds);
    float wanted = gainDb;

    if (target == 0)
    {
        wanted = 0.0f;
    }
    else
    {
        const auto level = getWindowLevel();
        const auto newest = blocks[(size_t) ((next + windowBlocks - 1) % windowBlocks)];
        if (level > absoluteGateLufs && newest > level - pauseLu)
            wanted = std::clamp ((float) target - level, -maxGainDb, maxGainDb);
    }

    gainDb += std::clamp (wanted - gainDb, -step, step);
    return gainDb;
}

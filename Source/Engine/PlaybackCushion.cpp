/*
 * Works on byte counts alone: setLimits resets the state, then each update runs the start
 * countdown, compares underrun counts and tallies quiet bytes.
 */
#include "Engine/PlaybackCushion.h"

#include <algorithm>

void PlaybackCushion::setLimits (const Limits& newLimits, std::uint32_t underrunsSoFar) noexcept
{
    limits = newLimits;
    cushion = limits.smallest;
    quietBytes = 0;
    startLeft = limits.start;
    underruns = underrunsSoFar;
}

size_t PlaybackCushion::update (std::uint32_t underrunsSoFar, size_t blockBytes) noexcept
{
    if (startLeft > 0)
    {
        startLeft -= std::min (startLeft, blockBytes);
        // The count taken here becomes the baseline, so underruns of the start never grow the
        // cushion later.
        if (startLeft == 0)
        {
            cushion = limits.smallest;
            quietBytes = 0;
            underruns = underrunsSoFar;
            return 0;
        }
    }

    if (underrunsSoFar != underruns)
    {
        underruns = underrunsSoFar;
        quietBytes = 0;
        cushion = std::min (limits.largest, cushion + limits.step);
        return cushion;
    }

    quietBytes += blockBytes;
    if (quietBytes >= limits.quiet && cushion > limits.smallest)
    {
        // The inner min stops the unsigned subtraction wrapping: cushion 30, step 50, smallest 10
        // gives 0, raised to 10.
        cushion = std::max (limits.smallest, cushion - std::min (cushion, limits.step));
        quietBytes = 0;
    }
    return 0;
}

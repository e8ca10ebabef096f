/*
 * Finds a standing backlog from the lowest level seen while a window of bytes passes.
 */
#include "Engine/BacklogControl.h"

#include <algorithm>

void BacklogControl::setLimits (const Limits& newLimits)
{
    limits = newLimits;
    reset();
}

void BacklogControl::reset() noexcept
{
    smallest = (size_t) -1;
    through = 0;
}

size_t BacklogControl::check (size_t level) noexcept
{
    smallest = std::min (smallest, level);
    const auto judged = through >= limits.window;

    size_t cut = 0;
    if (level > limits.stall)
        cut = level - std::min (level, limits.cushion);
    else if (judged && smallest > limits.cushion + limits.slack)
        cut = smallest - limits.cushion;

    // A finished window starts anew even without a cut, or one old low level would hide a later
    // backlog.
    if (cut > 0 || judged)
        reset();

    return cut;
}

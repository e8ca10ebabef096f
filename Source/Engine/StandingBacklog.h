#pragma once

#include <cstddef>

/** The standing part of a queue's backlog: the least it held over a window
    of time. What a queue holds swings with every late wake-up and lumpy
    delivery, and cutting at a swing's peak throws away audio that would have
    played in time; what it held even at its lowest over the whole window is
    latency that never drains, and only that is worth cutting.

    Plain logic, one thread (the card link's). */
class StandingBacklog
{
public:
    explicit StandingBacklog (double windowMs) noexcept : window (windowMs) {}

    /** Notes what the queue holds now. Once per window, returns how far the
        least it held exceeded allowed (0 when it did not), and starts a new window. */
    size_t observe (size_t held, double nowMs, size_t allowed) noexcept
    {
        if (start < 0 || nowMs < start)
        {
            start = nowMs;
            least = held;
            return 0;
        }

        least = held < least ? held : least;
        if (nowMs - start < window)
            return 0;

        const auto excess = least > allowed ? least - allowed : 0;
        start = nowMs;
        least = held;
        return excess;
    }

    void reset() noexcept { start = -1.0; }

private:
    double window;
    double start = -1.0;
    size_t least = 0;
};

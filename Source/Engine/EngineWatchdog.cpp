/*
 * A polling thread compares the block start time, which the audio thread leaves in one atomic,
 * with a monotonic clock and runs a callback once when a block overstays its limit.
 */
#include "Engine/EngineWatchdog.h"

#include <ctime>

namespace
{
    std::int64_t nowNs() noexcept
    {
        timespec t {};
        ::clock_gettime (CLOCK_MONOTONIC, &t);
        return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec;
    }
}

EngineWatchdog::EngineWatchdog (int stuckAfterMs)
    : juce::Thread ("engine watchdog"), stuckAfterNs ((std::int64_t) stuckAfterMs * 1000000)
{
    startThread();
}

EngineWatchdog::~EngineWatchdog()
{
    stopThread (2000);
}

void EngineWatchdog::blockBegins() noexcept
{
    busySince.store (nowNs(), std::memory_order_relaxed);
}

void EngineWatchdog::blockEnds() noexcept
{
    busySince.store (0, std::memory_order_relaxed);
}

void EngineWatchdog::setOnStuck (std::function<void()> callback)
{
    const juce::ScopedLock sl (callbackLock);
    onStuck = std::move (callback);
}

void EngineWatchdog::run()
{
    while (! threadShouldExit() && ! fired.load())
    {
        wait (100);
        const auto since = busySince.load (std::memory_order_relaxed);
        // Zero means no block is running; at the default 2000 ms, a block 1999 ms old waits for
        // another round.
        if (since == 0 || nowNs() - since < stuckAfterNs)
            continue;

        // Ends the loop after this pass, even when no callback is set.
        fired = true;
        // Copied so that the callback runs with the lock released.
        std::function<void()> callback;
        {
            const juce::ScopedLock sl (callbackLock);
            callback = onStuck;
        }
        if (callback)
            callback();
    }
}

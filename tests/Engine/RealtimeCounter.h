#pragma once

#include <cstdint>

/** Counts the locks (pthread_mutex_lock) and heap allocations (malloc and its
    kin, which operator new calls) made by audio threads while they run the
    engine's own real-time code, and apart from those, the code it hosts
    (RealtimeSpan). The test executable interposes the C library's functions
    itself; other threads, and code outside the spans, are not counted. */
namespace RealtimeCounter
{
    struct Counts
    {
        std::uint64_t engineLocks = 0, engineAllocations = 0;
        std::uint64_t hostedLocks = 0, hostedAllocations = 0;
    };

    Counts read() noexcept;
    void reset() noexcept;
}

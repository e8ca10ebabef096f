/*
 * Replaces the C library's mutex lock and allocation functions with versions that count the call
 * and then pass it on. The span in force at the call decides whether it goes to the engine's
 * total, the hosted code's total or none. A test zeroes the totals, lets the audio run and reads
 * them back.
 */
#include "RealtimeCounter.h"
#include "Engine/RealtimeSpan.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
    // glibc's own entry points, which the interposed names pass on to.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
    // Constant-initialised, so they are ready for allocations made before main, while other static
    // objects are still being built.
    std::atomic<std::uint64_t> engineLocks { 0 }, engineAllocations { 0 }, hostedLocks { 0 }, hostedAllocations { 0 };

    // Runs inside malloc and the mutex lock, so it must neither allocate nor lock: either would
    // lead straight back here. Relaxed order is enough, since nothing else is published through
    // the totals.
    void count (std::atomic<std::uint64_t>& engine, std::atomic<std::uint64_t>& hosted) noexcept
    {
        switch (RealtimeSpan::current)
        {
            case RealtimeSpan::Kind::engine: engine.fetch_add (1, std::memory_order_relaxed); break;
            case RealtimeSpan::Kind::hosted: hosted.fetch_add (1, std::memory_order_relaxed); break;
            case RealtimeSpan::Kind::none:   break;
        }
    }

    void countAllocation() noexcept { count (engineAllocations, hostedAllocations); }
}

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // The C library's own, found once (glibc's internal locks do not
        // come through this name, so the look-up cannot come back here).
        using Lock = int (*) (pthread_mutex_t*);
        static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        count (engineLocks, hostedLocks);
        return real (mutex);
    }

    // free is not replaced, which fits because the memory still comes from glibc's own allocator.
    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        // The alignment must be a multiple of the pointer size and a power of two: with 8-byte
        // pointers 12 fails the first test, and 24 the second, as 24 & 23 is 16. A refused call
        // has already been counted.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22;   // EINVAL
        *result = __libc_memalign (alignment, size);
        // A null result for a size of zero is success, not lack of memory.
        return *result != nullptr || size == 0 ? 0 : 12;   // ENOMEM
    }
}

RealtimeCounter::Counts RealtimeCounter::read() noexcept
{
    // Four separate loads, so the figures are not one snapshot while audio threads are still
    // counting.
    return { engineLocks.load(), engineAllocations.load(), hostedLocks.load(), hostedAllocations.load() };
}

void RealtimeCounter::reset() noexcept
{
    engineLocks.store (0);
    engineAllocations.store (0);
    hostedLocks.store (0);
    hostedAllocations.store (0);
}

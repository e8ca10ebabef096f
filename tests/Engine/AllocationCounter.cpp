/*
 * Replaces the global plain and nothrow operator new so that each request passes through one
 * function, which counts it while the calling thread has counting switched on. Flag and counter
 * are per thread, so other threads' allocations don't show up in the result.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local bool counting = false;
    thread_local std::size_t allocations = 0;

    void* allocate (std::size_t size)
    {
        // Counted before malloc runs, so a failed request counts too.
        if (counting)
            ++allocations;
        // malloc may return null for size 0, which would look like a failure here; asking for one
        // byte avoids that.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                               { return allocate (size); }
void* operator new[] (std::size_t size)                             { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept                             { std::free (p); }
void operator delete[] (void* p) noexcept                           { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept              { std::free (p); }

// Scopes on one thread share the counter and must not nest: an inner one would zero the outer's
// count and stop its counting on exit.
CountAllocations::CountAllocations()  { allocations = 0; counting = true; }
CountAllocations::~CountAllocations() { counting = false; }
std::size_t CountAllocations::count() const { return allocations; }

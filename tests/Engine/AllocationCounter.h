#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a scope lives
    (the test executable replaces the global operator new). */
class CountAllocations
{
public:
    CountAllocations();
    ~CountAllocations();
    std::size_t count() const;
};

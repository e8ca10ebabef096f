/*
 * Moves bytes between two threads through a fixed buffer, using two growing counters instead of
 * locks. Their difference is the fill level, and each counter modulo the capacity is a place in
 * the buffer. Both kinds of write go through append, which copies first and then publishes the new
 * position; read copies out before it frees the space. Requests that do not fit are cut short, so
 * callers must use the returned count.
 */
#include "Engine/AudioRing.h"

#include <algorithm>
#include <cstring>

void AudioRing::allocate (size_t capacity)
{
    storage.assign (capacity, 0);
    reset();
}

void AudioRing::reset() noexcept
{
    written.store (0);
    taken.store (0);
}

size_t AudioRing::size() const noexcept
{
    // The reader's position first: the writer only moves its own forward, so
    // the difference never reads negative.
    const auto t = taken.load (std::memory_order_acquire);
    return (size_t) (written.load (std::memory_order_acquire) - t);
}

template <typename CopyIn>
size_t AudioRing::append (size_t numBytes, CopyIn&& copyIn) noexcept
{
    const auto w = written.load (std::memory_order_relaxed);
    const auto room = storage.size() - (size_t) (w - taken.load (std::memory_order_acquire));
    const auto n = std::min (numBytes, room);
    // Also covers a ring without storage, where the modulo below would divide by zero.
    if (n == 0)
        return 0;

    const auto at = (size_t) (w % storage.size());
    // The copy is split at the buffer's end. With capacity 8, written 14 and taken 9, there is
    // room for 3 bytes: 2 go to index 6 and 1 to index 0, and written becomes 17.
    const auto first = std::min (n, storage.size() - at);
    copyIn (storage.data() + at, 0, first);
    copyIn (storage.data(), first, n - first);
    // Stored after the copy with release order, so a reader that sees the new count also sees the
    // bytes.
    written.store (w + n, std::memory_order_release);
    return n;
}

size_t AudioRing::write (const void* data, size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    return append (numBytes, [bytes] (unsigned char* to, size_t from, size_t n) { std::memcpy (to, bytes + from, n); });
}

size_t AudioRing::writeSilence (size_t numBytes) noexcept
{
    return append (numBytes, [] (unsigned char* to, size_t, size_t n) { std::memset (to, 0, n); });
}

size_t AudioRing::read (void* destination, size_t numBytes) noexcept
{
    const auto t = taken.load (std::memory_order_relaxed);
    const auto n = std::min (numBytes, (size_t) (written.load (std::memory_order_acquire) - t));
    if (n == 0)
        return 0;

    auto* to = static_cast<unsigned char*> (destination);
    const auto at = (size_t) (t % storage.size());
    // Splits as append does: with capacity 8, taken 9 and written 17, a read of 8 copies 7 bytes
    // from index 1, then 1 from index 0.
    const auto first = std::min (n, storage.size() - at);
    std::memcpy (to, storage.data() + at, first);
    std::memcpy (to + first, storage.data(), n - first);
    // Released only after the copy; earlier, the writer could overwrite bytes still being read.
    taken.store (t + n, std::memory_order_release);
    return n;
}

size_t AudioRing::discard (size_t numBytes) noexcept
{
    const auto t = taken.load (std::memory_order_relaxed);
    const auto n = std::min (numBytes, (size_t) (written.load (std::memory_order_acquire) - t));
    taken.store (t + n, std::memory_order_release);
    return n;
}

#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

/** A lock-free ring of bytes between one writer thread and one reader thread:
    the hand-over between a sound server's real-time callback and the
    streamer. Neither side ever waits for the other, so a callback is never
    held up by a streamer the system preempted.

    The two positions only grow (a 64-bit count of bytes written and read);
    each side owns one and reads the other with acquire/release ordering, so
    the bytes between them are always whole. allocate() and reset() come while
    neither side runs; write() from the writer only; read(), discard() from
    the reader only; size() from either (a moment's figure). No call but
    allocate() allocates. */
class AudioRing
{
public:
    /** Makes room for capacity bytes and empties the ring. */
    void allocate (size_t capacity);

    /** Empties the ring (both sides stopped). */
    void reset() noexcept;

    size_t capacity() const noexcept { return storage.size(); }

    /** Bytes held now. */
    size_t size() const noexcept;

    /** Writer: appends as much of the bytes as fits; returns how many. */
    size_t write (const void* data, size_t numBytes) noexcept;

    /** Writer: appends up to numBytes of zeros; returns how many. */
    size_t writeSilence (size_t numBytes) noexcept;

    /** Reader: copies and removes up to numBytes from the front; returns how many. */
    size_t read (void* destination, size_t numBytes) noexcept;

    /** Reader: removes up to numBytes from the front; returns how many went. */
    size_t discard (size_t numBytes) noexcept;

private:
    template <typename CopyIn>
    size_t append (size_t numBytes, CopyIn&&) noexcept;

    static_assert (std::atomic<unsigned long long>::is_always_lock_free);

    std::vector<unsigned char> storage;
    std::atomic<unsigned long long> written { 0 }, taken { 0 };
};

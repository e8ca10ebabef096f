#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <vector>

/** A first-in first-out queue of bytes with a fixed capacity between one
    writer thread and one reader thread, neither of which ever waits for the
    other: the hand-over between the audio callback and the streamer thread
    (three of these). Wait-free: each side owns one position (a 64-bit count
    of bytes that only grows) and reads the other's with acquire/release
    ordering, so the bytes between them are always whole.

    Writes and reads are all or nothing: a block that does not fit is
    dropped whole, and a read of more bytes than the queue holds copies
    nothing. No call allocates.

    Writer only: write, writeInPlace, dropOldest, dropAll. Reader only: read,
    readInPlace, takeAndClear, discard, clear. Either: size, capacity. The
    writer's drops are a request the reader carries out at its next call
    (the bytes may be in the reader's hands now); size() counts them gone at
    once. */
class ByteQueue
{
public:
    explicit ByteQueue (size_t capacity);

    //==============================================================================
    // Writer

    /** Appends the bytes if they fit; otherwise drops them and returns false. */
    bool write (const void* data, size_t numBytes);

    /** Like write, without the copy: where numBytes fit, hands the space for
        them to produce (juce::uint8* first, size_t firstBytes, juce::uint8* second,
        size_t secondBytes, as readInPlace), which must fill all of it, and
        appends them. Returns false, without calling produce, where they do not fit. */
    template <typename Produce>
    bool writeInPlace (size_t numBytes, Produce&& produce)
    {
        const auto w = written.load (std::memory_order_relaxed);
        const auto t = taken.load (std::memory_order_acquire);

        if (numBytes > buffer.size() - (size_t) (w - t))
            return false;

        const auto tail = (size_t) (w % buffer.size());
        const auto first = juce::jmin (numBytes, buffer.size() - tail);
        produce (buffer.data() + tail, first, buffer.data(), numBytes - first);
        written.store (w + numBytes, std::memory_order_release);
        return true;
    }

    /** Drops up to numBytes of the oldest bytes; returns how many go. */
    size_t dropOldest (size_t numBytes) noexcept;

    /** Drops everything written so far. */
    void dropAll() noexcept;

    //==============================================================================
    // Reader

    /** Copies exactly numBytes from the front and removes them, or, when the
        queue holds fewer, copies nothing and returns false. */
    bool read (void* destination, size_t numBytes);

    /** Like read, without the copy: hands exactly numBytes from the front to
        consume (const juce::uint8* first, size_t firstBytes, const juce::uint8* second,
        size_t secondBytes; second is the buffer's start where the bytes wrap,
        secondBytes 0 where they do not) and removes them. Returns false,
        without calling consume, where the queue holds fewer bytes. */
    template <typename Consume>
    bool readInPlace (size_t numBytes, Consume&& consume)
    {
        const auto t = readerFront();
        const auto w = written.load (std::memory_order_acquire);

        if (numBytes > (size_t) (w - t))
            return false;

        const auto head = (size_t) (t % buffer.size());
        const auto first = juce::jmin (numBytes, buffer.size() - head);
        consume (buffer.data() + head, first, buffer.data(), numBytes - first);
        taken.store (t + numBytes, std::memory_order_release);
        return true;
    }

    /** When the queue holds at least minimum bytes (and any): copies up to
        maxBytes from the front, empties the whole queue and returns the count
        copied. Otherwise leaves the queue as it is and returns 0. */
    size_t takeAndClear (void* destination, size_t maxBytes, size_t minimum);

    /** Removes up to numBytes from the front; returns how many went. */
    size_t discard (size_t numBytes) noexcept;

    /** Removes everything the queue holds. */
    void clear() noexcept;

    //==============================================================================
    /** Bytes held now (a moment's figure from the other side). */
    size_t size() const noexcept;
    size_t capacity() const noexcept { return buffer.size(); }

private:
    using Position = unsigned long long;
    static_assert (std::atomic<Position>::is_always_lock_free);

    /** Reader: carries out the writer's drops; returns the front. */
    Position readerFront() noexcept
    {
        auto t = taken.load (std::memory_order_relaxed);
        if (const auto d = dropTo.load (std::memory_order_acquire); d > t)
        {
            t = d;
            taken.store (t, std::memory_order_release);
        }
        return t;
    }

    std::vector<juce::uint8> buffer;
    std::atomic<Position> written { 0 }, taken { 0 };
    std::atomic<Position> dropTo { 0 };   // the writer's: bytes before it are gone (never beyond written)
};

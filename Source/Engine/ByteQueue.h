#pragma once

#include <juce_core/juce_core.h>
#include <mutex>
#include <vector>

/** A first-in first-out queue of bytes with a fixed capacity and its own
    lock, held only while bytes are copied. The link between the audio
    callback and the streamer thread is three of these.

    Writes and reads are all or nothing: a block that does not fit is
    dropped whole, and a read of more bytes than the queue holds copies
    nothing. No call allocates. Any thread. */
class ByteQueue
{
public:
    explicit ByteQueue (size_t capacity);

    /** Appends the bytes if they fit; otherwise drops them and returns false. */
    bool write (const void* data, size_t numBytes);

    /** Like write, without the copy: where numBytes fit, hands the space for
        them to produce (juce::uint8* first, size_t firstBytes, juce::uint8* second,
        size_t secondBytes, as readInPlace), which must fill all of it, and
        appends them. Under the queue's lock. Returns false, without calling
        produce, where they do not fit. */
    template <typename Produce>
    bool writeInPlace (size_t numBytes, Produce&& produce)
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (numBytes > buffer.size() - fill)
            return false;

        const auto tail = (head + fill) % buffer.size();
        const auto first = juce::jmin (numBytes, buffer.size() - tail);
        produce (buffer.data() + tail, first, buffer.data(), numBytes - first);
        fill += numBytes;
        return true;
    }

    /** Copies exactly numBytes from the front and removes them, or, when the
        queue holds fewer, copies nothing and returns false. */
    bool read (void* destination, size_t numBytes);

    /** Like read, without the copy: hands exactly numBytes from the front to
        consume (const juce::uint8* first, size_t firstBytes, const juce::uint8* second,
        size_t secondBytes; second is the buffer's start where the bytes wrap,
        secondBytes 0 where they do not) and removes them. consume runs under
        the queue's lock, so it should be as short as a copy. Returns false,
        without calling consume, where the queue holds fewer bytes. */
    template <typename Consume>
    bool readInPlace (size_t numBytes, Consume&& consume)
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (numBytes > fill)
            return false;

        const auto first = juce::jmin (numBytes, buffer.size() - head);
        consume (buffer.data() + head, first, buffer.data(), numBytes - first);
        head = (head + numBytes) % buffer.size();
        fill -= numBytes;
        return true;
    }

    /** When the queue holds at least minimum bytes: copies up to maxBytes from
        the front, empties the whole queue and returns the count copied.
        Otherwise leaves the queue as it is and returns 0. */
    size_t takeAndClear (void* destination, size_t maxBytes, size_t minimum);

    /** Removes up to numBytes from the front; returns how many went. */
    size_t discard (size_t numBytes);

    size_t size() const;
    size_t capacity() const noexcept { return buffer.size(); }
    void clear();

private:
    void copyOut (void* destination, size_t numBytes) const;

    mutable std::mutex lock;
    std::vector<juce::uint8> buffer;
    size_t head = 0;    // index of the oldest byte
    size_t fill = 0;
};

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

    /** Copies exactly numBytes from the front and removes them, or, when the
        queue holds fewer, copies nothing and returns false. */
    bool read (void* destination, size_t numBytes);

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

/*
 * A ring buffer: head marks the oldest byte, fill counts the bytes held, and the write position
 * follows from both. Writes and reads go through the in-place templates, which take the lock and
 * hand over two parts for the lambdas here to copy. The other public methods lock for themselves;
 * the mutex is not recursive, so none may call another while holding it.
 */
#include "Engine/ByteQueue.h"

ByteQueue::ByteQueue (size_t cap) : buffer (cap)
{
}

bool ByteQueue::write (const void* data, size_t numBytes)
{
    const auto* in = static_cast<const juce::uint8*> (data);
    return writeInPlace (numBytes, [in] (juce::uint8* first, size_t firstBytes, juce::uint8* second, size_t secondBytes)
    {
        // An empty block may come without a buffer: memcpy must not see its null pointer.
        if (firstBytes > 0)  std::memcpy (first, in, firstBytes);
        if (secondBytes > 0) std::memcpy (second, in + firstBytes, secondBytes);
    });
}

// Takes no lock: the caller holds it and has made sure that numBytes does not exceed fill. With a
// capacity of 8 and head at 6, a copy of 5 takes 2 bytes from the end, then 3 from the start.
void ByteQueue::copyOut (void* destination, size_t numBytes) const
{
    auto* out = static_cast<juce::uint8*> (destination);
    const auto first = juce::jmin (numBytes, buffer.size() - head);

    std::memcpy (out, buffer.data() + head, first);
    std::memcpy (out + first, buffer.data(), numBytes - first);
}

bool ByteQueue::read (void* destination, size_t numBytes)
{
    auto* out = static_cast<juce::uint8*> (destination);
    return readInPlace (numBytes, [out] (const juce::uint8* first, size_t firstBytes, const juce::uint8* second, size_t secondBytes)
    {
        if (firstBytes > 0)  std::memcpy (out, first, firstBytes);
        if (secondBytes > 0) std::memcpy (out + firstBytes, second, secondBytes);
    });
}

size_t ByteQueue::discard (size_t numBytes)
{
    const std::lock_guard<std::mutex> guard (lock);

    const auto count = juce::jmin (fill, numBytes);
    // An emptied queue starts at 0 again, so the next block lies in one piece.
    head = fill > count ? (head + count) % buffer.size() : 0;
    fill -= count;
    return count;
}

size_t ByteQueue::takeAndClear (void* destination, size_t maxBytes, size_t minimum)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (fill < minimum || fill == 0)
        return 0;

    const auto count = juce::jmin (fill, maxBytes);
    copyOut (destination, count);
    head = 0;
    fill = 0;
    return count;
}

size_t ByteQueue::size() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return fill;
}

void ByteQueue::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    head = 0;
    fill = 0;
}

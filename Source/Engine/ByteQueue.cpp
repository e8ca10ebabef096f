/*
 * Moves bytes through a ring by turning ever-growing counts into buffer offsets with a remainder,
 * so a block that crosses the buffer's end is copied in two pieces. write and read only supply the
 * copying; the header's in-place templates check the fit and publish the new position after the
 * bytes are in place. Drops asked for by the writer go into dropTo, because taken belongs to the
 * reader, whose calls fold dropTo into taken before they look at the front.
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

size_t ByteQueue::dropOldest (size_t numBytes) noexcept
{
    const auto w = written.load (std::memory_order_relaxed);
    // A drop the reader has not carried out yet stands only in dropTo, so the later position is
    // the front and repeated drops add up. With taken 100, dropTo 150 and written 400, a request
    // for 300 returns 250 and moves dropTo to 400.
    const auto front = std::max (taken.load (std::memory_order_acquire), dropTo.load (std::memory_order_relaxed));
    const auto count = std::min ((Position) numBytes, w - front);
    dropTo.store (front + count, std::memory_order_release);
    return (size_t) count;
}

void ByteQueue::dropAll() noexcept
{
    dropTo.store (written.load (std::memory_order_relaxed), std::memory_order_release);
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

size_t ByteQueue::discard (size_t numBytes) noexcept
{
    const auto t = readerFront();
    const auto count = std::min ((Position) numBytes, written.load (std::memory_order_acquire) - t);
    taken.store (t + count, std::memory_order_release);
    return (size_t) count;
}

void ByteQueue::clear() noexcept
{
    readerFront();
    taken.store (written.load (std::memory_order_acquire), std::memory_order_release);
}

size_t ByteQueue::takeAndClear (void* destination, size_t maxBytes, size_t minimum)
{
    const auto t = readerFront();
    const auto w = written.load (std::memory_order_acquire);
    const auto fill = (size_t) (w - t);

    if (fill < minimum || fill == 0)
        return 0;

    const auto count = std::min (fill, maxBytes);
    auto* out = static_cast<juce::uint8*> (destination);
    const auto head = (size_t) (t % buffer.size());
    const auto first = std::min (count, buffer.size() - head);
    std::memcpy (out, buffer.data() + head, first);
    std::memcpy (out + first, buffer.data(), count - first);
    // Moves to w, not to t + count, so what exceeds maxBytes goes too: of 500 bytes held with
    // maxBytes 200, 200 are copied and 300 vanish. Bytes written after w was read stay.
    taken.store (w, std::memory_order_release);
    return count;
}

size_t ByteQueue::size() const noexcept
{
    // taken first: read after it, written can only be larger, never smaller.
    const auto t = taken.load (std::memory_order_acquire);
    const auto d = dropTo.load (std::memory_order_acquire);
    const auto w = written.load (std::memory_order_acquire);
    return (size_t) (w - std::min (w, std::max (t, d)));
}

/*
 * Turns bytes into strings through a strict UTF-8 check. One helper measures the sequence at a
 * position; isValid walks the data with it, and fromBytes uses it both to accept clean input
 * unchanged and to rebuild damaged input. loadFile adds a size-limited read and drops leading
 * byte-order marks before handing over to fromBytes.
 */
#include "App/Utf8Text.h"

#include <cstring>
#include <string>

namespace
{
    /** The length of the valid sequence at bytes[0] (1-4), or 0 when it is invalid. */
    size_t validSequenceLength (const unsigned char* bytes, size_t available)
    {
        // Read before available is looked at, so callers must pass at least one byte; both loops
        // below do, as they run only while i < numBytes.
        const auto b0 = bytes[0];
        if (b0 < 0x80)
            return 1;

        size_t length;
        // Some lead bytes narrow this range. After 0xe0 the second byte starts at 0xa0, since e0
        // 80 80 would be an overlong form; after 0xf4 it ends at 0x8f, which is U+10FFFF.
        unsigned char low = 0x80, high = 0xbf;   // the range of the second byte
        if (b0 >= 0xc2 && b0 <= 0xdf)      length = 2;
        else if (b0 == 0xe0)             { length = 3; low = 0xa0; }
        else if (b0 == 0xed)             { length = 3; high = 0x9f; }   // no surrogates
        else if (b0 >= 0xe1 && b0 <= 0xef) length = 3;
        else if (b0 == 0xf0)             { length = 4; low = 0x90; }
        else if (b0 >= 0xf1 && b0 <= 0xf3) length = 4;
        else if (b0 == 0xf4)             { length = 4; high = 0x8f; }
        else
            return 0;

        // The length test comes first, so bytes[1] is not read when the sequence is cut off by the
        // end.
        if (length > available || bytes[1] < low || bytes[1] > high)
            return 0;
        for (size_t i = 2; i < length; ++i)
            if ((bytes[i] & 0xc0) != 0x80)
                return 0;
        return length;
    }
}

namespace Utf8Text
{
    bool isValid (const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < numBytes;)
        {
            const auto n = validSequenceLength (bytes + i, numBytes - i);
            if (n == 0)
                return false;
            i += n;
        }
        return true;
    }

    juce::String fromBytes (const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const unsigned char*> (data);
        // Cut here because the check below accepts a NUL as an ordinary one-byte character.
        if (const auto* nul = numBytes > 0 ? std::memchr (bytes, 0, numBytes) : nullptr)
            numBytes = (size_t) (static_cast<const unsigned char*> (nul) - bytes);

        if (isValid (bytes, numBytes))
            return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) numBytes);

        std::string clean;
        clean.reserve (numBytes + 16);
        for (size_t i = 0; i < numBytes;)
        {
            const auto n = validSequenceLength (bytes + i, numBytes - i);
            if (n == 0)
            {
                clean += "\xef\xbf\xbd";   // U+FFFD
                // Moves on by a single byte, so a sequence cut short gives one mark per byte: e4
                // bd at the end becomes two U+FFFD.
                ++i;
            }
            else
            {
                clean.append (reinterpret_cast<const char*> (bytes + i), n);
                i += n;
            }
        }
        return juce::String::fromUTF8 (clean.data(), (int) clean.size());
    }

    juce::String loadFile (const juce::File& file, juce::int64 maxBytes, BoundedFile::Status* status)
    {
        juce::MemoryBlock data;
        const auto read = BoundedFile::read (file, maxBytes, data);
        // Stored before the early return, so the caller also learns why the text is empty.
        if (status != nullptr)
            *status = read;
        if (read != BoundedFile::Status::ok)
            return {};

        auto* bytes = static_cast<const char*> (data.getData());
        auto size = data.getSize();
        while (size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
        {
            bytes += 3;
            size -= 3;
        }
        return fromBytes (bytes, size);
    }
}

#pragma once

#include <juce_core/juce_core.h>

/** Reading a file whose content someone else may have put there.

    A user file can be anything by the time we read it: a symlink to
    /dev/zero, a FIFO nobody writes to, a file of gigabytes. JUCE's readers
    take all of it (or wait for ever), so every reader of a user file goes
    through read(), which refuses what is not a regular file and anything
    beyond the size that kind of file can sensibly have. The FIFO case never
    blocks: the file is opened without waiting and looked at before a byte is
    read. Any thread may call these. */
namespace BoundedFile
{
    enum class Status { ok, missing, notRegular, tooLarge, unreadable };

    /** The most bytes each kind of file may hold; far above what the program
        writes, far below what would hurt to hold in memory. */
    namespace Limit
    {
        inline constexpr juce::int64 settings     = 1 << 20;     // set.ini, driver settings
        inline constexpr juce::int64 smallRecord  = 64 << 10;    // sound_cache.data, service configuration
        inline constexpr juce::int64 listFile     = 16 << 20;    // hotkey.xml, restore-devices.xml
        inline constexpr juce::int64 pluginList   = 64 << 20;    // plugin-list.xml
        inline constexpr juce::int64 effect       = 16 << 20;    // .efx files and plain effect documents
        inline constexpr juce::int64 downRecord   = 256 << 20;   // down-record.xml (a million entries is 124 MB)
    }

    /** Reads the whole file into data (emptied first); anything but ok leaves it empty. */
    Status read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

    /** A sentence for the user that says what is wrong with the file (empty for ok). */
    juce::String describe (Status, const juce::File& file, juce::int64 maxBytes);
}

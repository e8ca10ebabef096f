#pragma once

#include <juce_core/juce_core.h>

/** Unpacks a downloaded ZIP archive into one folder and never anywhere else.

    Entries whose names are absolute, hold "..", a backslash or a NUL, resolve
    outside the folder, or are symbolic links are skipped. An archive whose
    entries together would unpack to more than the size limit is refused before
    anything is written, and an entry that turns out longer than it declared is
    cut off, deleted, and fails the archive: a forged archive cannot fill the
    disk. Existing files of the same names are replaced. Any thread. */
class ArchiveExtractor
{
public:
    static constexpr juce::int64 defaultSizeLimit = (juce::int64) 512 * 1024 * 1024;

    struct Outcome
    {
        juce::Result result = juce::Result::ok();   // failed: unreadable, too large, or nothing safe in it
        juce::StringArray written;                  // relative paths of the files written
        juce::StringArray skipped;                  // entry names left out as unsafe
    };

    /** Extracts the archive's bytes into the folder. */
    static Outcome extract (const juce::MemoryBlock& archive, const juce::File& folder,
                            juce::int64 sizeLimit = defaultSizeLimit);

    /** Whether an entry name stays inside the folder when joined to it. */
    static bool isSafeEntryName (const juce::String& name, const juce::File& folder);
};

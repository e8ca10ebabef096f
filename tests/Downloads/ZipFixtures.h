#pragma once

#include <juce_core/juce_core.h>

/** Builds ZIP archives for the download tests, forged ones included. */
namespace ZipFixtures
{
    struct Entry
    {
        juce::String name;
        juce::String content;
    };

    /** A stored archive with the entries under exactly the given names. */
    juce::MemoryBlock archive (const std::vector<Entry>& entries);

    /** An archive whose only entry is a symbolic link (made with the zip tool). */
    juce::MemoryBlock symlinkArchive (const juce::String& linkName, const juce::String& target);

    /** An archive whose entry declares a smaller size than its data holds. */
    juce::MemoryBlock understatedArchive (const juce::String& name, int realSize, int declaredSize);
}

#pragma once

#include <juce_core/juce_core.h>

/** The one way this program replaces a file that holds user data.

    The bytes go to a temporary file in the same folder, are flushed, and the
    temporary file is renamed over the target, so a crash or a full disk leaves
    either the old file or the new one, never a half-written one.
    Safe to call from any thread; returns false and leaves the target untouched
    when anything fails. */
bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes);

bool writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data);

/** Copies a file's bytes over the target the same way (streamed, for large files). */
bool copyFileAtomically (const juce::File& source, const juce::File& target);

/** Writes the text as UTF-8 without a byte-order mark. */
bool writeTextFileAtomically (const juce::File& target, const juce::String& text);

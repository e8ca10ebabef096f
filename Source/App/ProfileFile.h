#pragma once

#include <juce_core/juce_core.h>

/** INI-file access with the semantics of the Windows profile functions
    (GetPrivateProfileInt, GetPrivateProfileString, WritePrivateProfileString),
    which the settings of this program were defined with.

    Nothing is cached: every call opens, reads or rewrites and closes the file,
    so a read always sees the last write. Section and key names match without
    regard to case. A write keeps every other line of the file as it was and
    replaces the file atomically. Any thread may call these; writes from several
    threads are serialised so that none is lost. */
namespace ProfileFile
{
    /** The value text as GetPrivateProfileString returns it into a buffer of
        bufferSize characters: surrounding blanks removed, one pair of
        enclosing quotes removed, at most bufferSize - 1 characters; the
        default when the key (or the file) is absent. */
    juce::String readString (const juce::String& section, const juce::String& key,
                             const juce::String& defaultValue, int bufferSize, const juce::String& path);

    /** GetPrivateProfileInt: the default when the key is absent or its value
        is empty, otherwise the leading integer of the value (optional sign,
        decimal or 0x hexadecimal; no digits gives 0). */
    int readInt (const juce::String& section, const juce::String& key, int defaultValue, const juce::String& path);

    /** WritePrivateProfileString: replaces the key's value in place, or adds
        the key at the end of its section, or adds the section at the end of
        the file. Returns false (and changes nothing) when the file cannot be
        written, e.g. because its folder does not exist. */
    bool writeString (const juce::String& section, const juce::String& key,
                      const juce::String& value, const juce::String& path);

    /** Where a damaged settings file is kept before it is replaced: "<name>.bad". */
    juce::File damagedCopyOf (const juce::File& file);

    /** Rewrites a settings file that is not plain UTF-8 text (UTF-16, GBK,
        NUL bytes, bytes of no encoding) as the UTF-8 text it was read as,
        after copying it to damagedCopyOf; moves a file too large to be one
        aside the same way. Returns a sentence for the user that says what
        was found and done, or nothing when the file was fine or absent.
        Writes repair such a file the same way, without the sentence. */
    juce::String repair (const juce::String& path);

    /** Parses an integer the way GetPrivateProfileInt does. */
    int parseProfileInt (const juce::String& text);
}

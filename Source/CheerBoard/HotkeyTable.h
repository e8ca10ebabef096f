#pragma once

#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

/** The hotkey table: key code -> sound key ("category\name"), and its file
    "setting/hotkey.xml".

    The map is JUCE's HashMap with 101 buckets (a bucket is the key code modulo
    the bucket count); it doubles its buckets when the entries exceed 1.5 times
    the buckets, and iterates bucket by bucket, newest entry first within a
    bucket. The file lists the entries in that order, so the map's layout is
    part of the file format and must stay JUCE's.

    Every operation takes the table's own lock; the hotkey thread only looks
    codes up, the message thread changes and saves the table. */
class HotkeyTable
{
public:
    HotkeyTable() = default;

    static constexpr int initialBuckets = 101;

    /** program folder + "/setting/hotkey.xml". */
    static juce::File getDefaultFile();

    void set (int keyCode, const juce::String& soundKey);
    void remove (int keyCode);
    void clear();

    /** The sound key of a code; false when the code has no entry. */
    bool lookup (int keyCode, juce::String& soundKey) const;

    /** The code of the first entry (in iteration order) whose sound key is
        the given one, or 0. */
    int findKeyCode (const juce::String& soundKey) const;

    /** Entries whose sound key is oldKey get newKey (a sound was moved). */
    void renameSoundKey (const juce::String& oldKey, const juce::String& newKey);

    /** Entries whose sound key begins with oldName + "\" get that beginning
        replaced by newName + "\" (a category was renamed). */
    void renameCategory (const juce::String& oldName, const juce::String& newName);

    /** Removes every entry whose sound key is one of the given ones. */
    void removeSoundKeys (const juce::StringArray& soundKeys);

    /** The entries in iteration order (the file's order). */
    std::vector<std::pair<int, juce::String>> entries() const;

    int size() const;
    int getNumBuckets() const;

    /** The file's text for the current entries (CR LF line ends, no final one). */
    juce::String toFileText() const;

    /** Empties the table, then reads the file's entries: attributes are taken
        by position (first = encoded sound key, second = key code), a later
        element with the same code replaces an earlier one. A missing or
        unparsable file leaves the table empty; returns whether it was read. */
    bool load (const juce::File& file);
    bool loadFromText (const juce::String& xmlText);

    /** Writes the whole table to the file (creating its folder), replacing the
        old file in one step. */
    bool save (const juce::File& file) const;

    /** The sound key as the file stores it: JUCE's base-64 text form of its
        UTF-8 bytes ("abc" -> "3.gI1X"), and back; a value without "." or with
        an impossible length decodes to an empty key. */
    static juce::String encodeSoundKey (const juce::String& soundKey);
    static juce::String decodeSoundKey (const juce::String& encoded);

private:
    using Map = juce::HashMap<int, juce::String, juce::DefaultHashFunctions, juce::CriticalSection>;
    Map map { initialBuckets };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotkeyTable)
};

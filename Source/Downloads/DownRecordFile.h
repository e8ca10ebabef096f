#pragma once

#include "Downloads/DownloadItem.h"

/** "setting/down-record.xml": every download the program has made, newest first.

    Written byte for byte in its fixed form (CR LF line ends, fixed spacing,
    name and dir in JUCE's own Base64 form of their UTF-8 bytes, no line end
    after "</down>"); read by attribute position. An item stored while it was
    downloading is read back as incomplete: downloads are never resumed.
    Logic only; the caller holds the list's lock. */
namespace DownRecordFile
{
    /** The file's exact text for the list. */
    juce::String toText (const juce::Array<DownloadItem>& items);

    /** The items of a file's text; an unparsable text gives none. */
    juce::Array<DownloadItem> parse (const juce::String& text);

    /** program folder + "/setting/down-record.xml". */
    juce::File defaultFile();

    /** Writes the list through the atomic-write helper; false when it failed. */
    bool save (const juce::Array<DownloadItem>& items, const juce::File& file = defaultFile());

    /** The stored list; a missing or unparsable file gives an empty list. */
    juce::Array<DownloadItem> load (const juce::File& file = defaultFile());
}

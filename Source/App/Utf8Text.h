#pragma once

#include "App/BoundedFile.h"

#include <juce_core/juce_core.h>

/** Text from bytes that ought to be UTF-8 (files, deciphered documents).

    JUCE's text classes trust their bytes: on some invalid sequences (a 0xFF
    byte, a lead byte cut off by the end) they step over the terminating NUL
    and read past the end of the string. Bytes from outside therefore become
    text only through these functions, which replace every invalid sequence
    with U+FFFD. Valid UTF-8 comes through unchanged. */
namespace Utf8Text
{
    /** Whether the bytes are valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF). */
    bool isValid (const void* data, size_t numBytes);

    /** The text of the bytes up to the first NUL (or the end), invalid sequences replaced. */
    juce::String fromBytes (const void* data, size_t numBytes);

    /** A file's text the same way, without the UTF-8 byte-order marks it
        starts with (an editor that saved such a file as text adds a second;
        our writers write none, so a mark left behind would turn the first
        line into another one when the file is next read); empty when the
        file cannot be read, is not a regular file or holds more than
        maxBytes (BoundedFile says which, through status). */
    juce::String loadFile (const juce::File& file, juce::int64 maxBytes, BoundedFile::Status* status = nullptr);
}

#pragma once

#include <juce_core/juce_core.h>

/** The text of a settings file's bytes, read as well as they can be.

    Our writer writes UTF-8, but the file is the user's: a Windows tool or
    editor may have saved it as UTF-16 (with its byte-order mark), a profile
    copied from a Chinese Windows holds GBK values, a crash or a full disk
    can leave runs of NUL bytes in it. Each of these would otherwise end
    the text early or turn values into U+FFFD, and the next write would save
    what was left. Any thread. */
namespace ProfileText
{
    /** What the bytes had that plain UTF-8 text has not; several may be set. */
    enum Damage
    {
        utf16        = 1,   // UTF-16 with a byte-order mark (decoded)
        nulBytes     = 2,   // NUL bytes (a run of them read as one line end)
        gbk          = 4,   // lines that are not UTF-8 but GBK (decoded)
        invalidBytes = 8    // bytes that are neither (each became U+FFFD)
    };

    struct Decoded
    {
        juce::String text;
        int damage = 0;   // Damage flags; 0 for plain UTF-8 (a UTF-8 byte-order mark counts as plain)
    };

    Decoded decode (const void* data, size_t numBytes);

    /** The damage as words for the user, e.g. "是UTF-16编码的、含有空字节". */
    juce::String describe (int damage);
}

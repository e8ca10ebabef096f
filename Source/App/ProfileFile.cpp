/*
 * Reads and writes single entries of INI files. Each call loads the whole file as lines and lets
 * locate find the section and key; a read then takes the value from the line found, while a write
 * edits the lines and saves them all. readInt builds on readString and parseProfileInt. Only
 * writeString takes the lock.
 */
#include "App/ProfileFile.h"
#include "App/AtomicWrite.h"
#include "App/Utf8Text.h"

#include <mutex>

namespace
{
    std::mutex& writeLock()
    {
        static std::mutex lock;
        return lock;
    }

    juce::StringArray readLines (const juce::File& file)
    {
        juce::StringArray lines;
        if (file.existsAsFile())
            lines.addLines (Utf8Text::loadFile (file));

        // Trailing blank lines are dropped so that a new section follows the last text directly
        // and repeated writes do not pile up empty lines.
        while (! lines.isEmpty() && lines[lines.size() - 1].trim().isEmpty())
            lines.remove (lines.size() - 1);

        return lines;
    }

    bool isSectionHeader (const juce::String& trimmedLine)
    {
        return trimmedLine.startsWithChar ('[') && trimmedLine.containsChar (']');
    }

    juce::String sectionName (const juce::String& trimmedLine)
    {
        // Anything after the first closing bracket is ignored: "[Audio] x" names the section
        // "Audio".
        return trimmedLine.substring (1, trimmedLine.indexOfChar (']')).trim();
    }

    /** Finds the key inside the section; returns the line index, or -1. Also reports
        where the section starts and where its last non-blank line is. */
    struct Location
    {
        int sectionLine = -1;
        // Stops at the key's line when the key is found, so it marks the end of the section only
        // while keyLine is -1.
        int lastLineOfSection = -1;
        int keyLine = -1;
    };

    Location locate (const juce::StringArray& lines, const juce::String& section, const juce::String& key)
    {
        Location where;
        bool inSection = false;

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto line = lines[i].trim();

            if (isSectionHeader (line))
            {
                // The first section with a matching name ends at the next header; a later section
                // of the same name is not searched.
                if (inSection)
                    break;

                inSection = sectionName (line).equalsIgnoreCase (section);
                if (inSection)
                    where.sectionLine = where.lastLineOfSection = i;
                continue;
            }

            if (! inSection)
                continue;

            // Blank lines do not move the end, so a new key goes before the gap that separates two
            // sections: header at 0, entry at 1, blank at 2 makes writeString insert at 2.
            if (line.isNotEmpty())
                where.lastLineOfSection = i;

            const int equals = line.indexOfChar ('=');
            // Lines without "=" or with nothing before it are no entries. The first match wins
            // over later duplicates.
            if (equals > 0 && line.substring (0, equals).trim().equalsIgnoreCase (key))
            {
                where.keyLine = i;
                break;
            }
        }

        return where;
    }

    juce::String valueOf (const juce::String& line)
    {
        // Only the first "=" separates, so "a=b=c" has the value "b=c".
        return line.fromFirstOccurrenceOf ("=", false, false).trim();
    }
}

namespace ProfileFile
{
    juce::String readString (const juce::String& section, const juce::String& key,
                             const juce::String& defaultValue, int bufferSize, const juce::String& path)
    {
        const auto lines = readLines (juce::File (path));
        const auto where = locate (lines, section, key);

        auto value = where.keyLine >= 0 ? valueOf (lines[where.keyLine]) : defaultValue.trim();

        // The length check keeps a lone quote from counting as both ends. Trimming came before
        // this, so blanks inside the quotes survive.
        if (value.length() >= 2
            && ((value.startsWithChar ('"') && value.endsWithChar ('"'))
                || (value.startsWithChar ('\'') && value.endsWithChar ('\''))))
            value = value.substring (1, value.length() - 1);

        return value.substring (0, juce::jmax (0, bufferSize - 1));
    }

    int parseProfileInt (const juce::String& text)
    {
        const auto trimmed = text.trimStart();   // kept alive while p walks it
        auto p = trimmed.getCharPointer();
        bool negative = false;

        if (*p == '+' || *p == '-')
            negative = (p.getAndAdvance() == '-');

        int base = 10;
        if (*p == '0' && (p[1] == 'x' || p[1] == 'X'))
        {
            base = 16;
            p += 2;
        }

        // Unsigned, so that too many digits wrap around instead of overflowing a signed int.
        // "-0x10" gives base 16, result 16 and returns -16.
        juce::uint32 result = 0;
        for (;; ++p)
        {
            const auto c = *p;
            int digit;
            if (c >= '0' && c <= '9')       digit = (int) (c - '0');
            else if (c >= 'a' && c <= 'f')  digit = (int) (c - 'a') + 10;
            else if (c >= 'A' && c <= 'F')  digit = (int) (c - 'A') + 10;
            else break;

            // The letters a to f end a decimal number: "12ab" gives 12.
            if (digit >= base)
                break;

            result = result * (juce::uint32) base + (juce::uint32) digit;
        }

        return negative ? (int) (0u - result) : (int) result;
    }

    int readInt (const juce::String& section, const juce::String& key, int defaultValue, const juce::String& path)
    {
        // The Windows function reads the value into a small buffer first; an empty value counts as absent.
        const auto text = readString (section, key, {}, 30, path);
        return text.isEmpty() ? defaultValue : parseProfileInt (text);
    }

    bool writeString (const juce::String& section, const juce::String& key,
                      const juce::String& value, const juce::String& path)
    {
        // Held from loading to saving; otherwise two writers could start from the same old lines
        // and the later save would drop the earlier entry.
        const std::lock_guard<std::mutex> guard (writeLock());

        const juce::File file (path);
        auto lines = readLines (file);
        const auto where = locate (lines, section, key);
        const auto entry = key + "=" + value;

        if (where.keyLine >= 0)
            lines.set (where.keyLine, entry);
        else if (where.sectionLine >= 0)
            lines.insert (where.lastLineOfSection + 1, entry);
        else
        {
            if (! lines.isEmpty() && lines[lines.size() - 1].trim().isNotEmpty())
                lines.add ({});
            lines.add ("[" + section + "]");
            lines.add (entry);
        }

        // All lines are written with CRLF, whatever endings the file had before.
        return writeTextFileAtomically (file, lines.joinIntoString ("\r\n") + "\r\n");
    }
}

/*
 * Loads a whole INI file into a list of lines on each call, finds an entry by scanning them and,
 * for a change, edits the list and writes it back. Bytes go through BoundedFile and then
 * ProfileText, so reads, writes and repair all work on the same decoded lines. Before a write or
 * repair replaces a file, keepDamaged must agree, which it does only once damaged content has been
 * set aside. Writes and repair hold one mutex from reading to replacing, while reads take no lock.
 */
#include "App/ProfileFile.h"
#include "App/Translation.h"
#include "App/AtomicWrite.h"
#include "App/BoundedFile.h"
#include "App/ProfileText.h"

#include <mutex>

namespace
{
    // A function-local static is built on first use, so the lock is ready even if a setting is
    // written during static initialisation. It is not recursive: code that holds it must not call
    // writeString or repair.
    std::mutex& writeLock()
    {
        static std::mutex lock;
        return lock;
    }

    /** A settings file as read: its lines, and what was wrong with it. */
    struct Contents
    {
        juce::StringArray lines;
        BoundedFile::Status status = BoundedFile::Status::missing;
        int damage = 0;              // ProfileText::Damage flags
        juce::MemoryBlock bytes;     // as they were on disk
    };

    // Any status but ok leaves the line list empty, so a lookup in it finds nothing and readers
    // fall back to their defaults.
    Contents readContents (const juce::File& file)
    {
        Contents contents;
        contents.status = BoundedFile::read (file, BoundedFile::Limit::settings, contents.bytes);
        if (contents.status == BoundedFile::Status::ok)
        {
            const auto decoded = ProfileText::decode (contents.bytes.getData(), contents.bytes.getSize());
            contents.damage = decoded.damage;
            contents.lines.addLines (decoded.text);
        }

        // Trailing blank lines go, so that a new section gets one separating line and repeated
        // rewrites do not pile up blanks at the end.
        auto& lines = contents.lines;
        while (! lines.isEmpty() && lines[lines.size() - 1].trim().isEmpty())
            lines.remove (lines.size() - 1);

        return contents;
    }

    juce::StringArray readLines (const juce::File& file)
    {
        return readContents (file).lines;
    }

    /** Before a settings file that is not what our writer writes is replaced,
        what it held is kept beside it: its bytes copied (or, when it is too
        large to read, the file itself moved) to "<name>.bad". False when the
        file must not be replaced: it is not a regular file, cannot be read,
        or the copy failed. */
    bool keepDamaged (const juce::File& file, const Contents& contents)
    {
        const auto bad = ProfileFile::damagedCopyOf (file);
        switch (contents.status)
        {
            case BoundedFile::Status::missing:    return true;
            // After the move the caller goes on with an empty line list, so a write then creates a
            // new file holding just its own entry.
            case BoundedFile::Status::tooLarge:   return file.moveFileTo (bad);
            case BoundedFile::Status::notRegular:
            case BoundedFile::Status::unreadable: return false;
            case BoundedFile::Status::ok:         break;
        }
        // Undamaged content needs no copy. Otherwise the raw bytes are saved, not the decoded
        // text, because decoding may have lost some of them.
        return contents.damage == 0 || writeFileAtomically (bad, contents.bytes);
    }

    juce::String fileText (const juce::StringArray& lines)
    {
        // The last line gets a line end too, but an empty list gives an empty text rather than a
        // lone line break.
        return lines.isEmpty() ? juce::String() : lines.joinIntoString ("\r\n") + "\r\n";
    }

    bool isSectionHeader (const juce::String& trimmedLine)
    {
        return trimmedLine.startsWithChar ('[') && trimmedLine.containsChar (']');
    }

    juce::String sectionName (const juce::String& trimmedLine)
    {
        // The name ends at the first closing bracket and anything after it is ignored: "[ Set ] x"
        // gives "Set".
        return trimmedLine.substring (1, trimmedLine.indexOfChar (']')).trim();
    }

    /** Finds the key inside the section; returns the line index, or -1. Also reports
        where the section starts and where its last non-blank line is. */
    struct Location
    {
        int sectionLine = -1;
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
                // The next header ends the search even if it repeats the same name, so only the
                // first section of that name is ever used.
                if (inSection)
                    break;

                inSection = sectionName (line).equalsIgnoreCase (section);
                if (inSection)
                    where.sectionLine = where.lastLineOfSection = i;
                continue;
            }

            if (! inSection)
                continue;

            // Blank lines do not move this mark. With "[a]", "x=1", "", "[b]" it stays at 1, so
            // writeString inserts a new key at 2, before the blank line.
            if (line.isNotEmpty())
                where.lastLineOfSection = i;

            const int equals = line.indexOfChar ('=');
            // An equals sign at position 0 means there is no key name, so such a line never
            // matches. The first match wins over later duplicates.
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
        // Only the first equals sign separates, so "k=a=b" gives "a=b".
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

        // The default passes through here as well, so it loses its quotes too. The length check
        // keeps a single quote character from counting as both ends of a pair.
        if (value.length() >= 2
            && ((value.startsWithChar ('"') && value.endsWithChar ('"'))
                || (value.startsWithChar ('\'') && value.endsWithChar ('\''))))
            value = value.substring (1, value.length() - 1);

        // Cut after the quotes are gone, so they do not use up room; a bufferSize of 0 or 1 gives
        // an empty string.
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

        // Unsigned, so that too many digits wrap around instead of overflowing a signed int:
        // "4294967295" comes out as -1.
        juce::uint32 result = 0;
        for (;; ++p)
        {
            const auto c = *p;
            int digit;
            if (c >= '0' && c <= '9')       digit = (int) (c - '0');
            else if (c >= 'a' && c <= 'f')  digit = (int) (c - 'a') + 10;
            else if (c >= 'A' && c <= 'F')  digit = (int) (c - 'A') + 10;
            else break;

            // Letters a to f count as 10 to 15 and so stop a decimal number: "12abc" gives 12,
            // while "0x1F" gives 1 * 16 + 15 = 31.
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
        // The quotes are already removed, so a value of "" in the file also yields the default.
        return text.isEmpty() ? defaultValue : parseProfileInt (text);
    }

    bool writeString (const juce::String& section, const juce::String& key,
                      const juce::String& value, const juce::String& path)
    {
        // Held across the read as well as the write; otherwise two threads could start from the
        // same lines and the later one would undo the other's change.
        const std::lock_guard<std::mutex> guard (writeLock());

        const juce::File file (path);
        auto contents = readContents (file);
        if (! keepDamaged (file, contents))
            return false;

        auto& lines = contents.lines;
        const auto where = locate (lines, section, key);
        const auto entry = key + "=" + value;

        // The whole line is replaced, so the key takes the caller's spelling and any blanks around
        // the equals sign go.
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

        return writeTextFileAtomically (file, fileText (lines));
    }

    juce::File damagedCopyOf (const juce::File& file)
    {
        return file.getSiblingFile (file.getFileName() + ".bad");
    }

    juce::String repair (const juce::String& path)
    {
        // The same lock as in writeString, so no setting written in between is overwritten with
        // older lines.
        const std::lock_guard<std::mutex> guard (writeLock());

        const juce::File file (path);
        const auto contents = readContents (file);
        const auto name = tr8 ("设置文件“") + file.getFullPathName() + juce::String::fromUTF8 ("”");
        const auto badName = damagedCopyOf (file).getFileName();

        switch (contents.status)
        {
            case BoundedFile::Status::missing:
                return {};
            case BoundedFile::Status::notRegular:
            case BoundedFile::Status::unreadable:
                return BoundedFile::describe (contents.status, file, BoundedFile::Limit::settings)
                     + tr8 ("\n这次运行使用默认设置,更改的设置不会保存。");
            case BoundedFile::Status::tooLarge:
                if (! keepDamaged (file, contents))
                    return BoundedFile::describe (contents.status, file, BoundedFile::Limit::settings);
                return name + tr8 ("太大,不像是设置文件。\n它已改名为“") + badName
                     + tr8 ("”;这次运行使用默认设置。");
            case BoundedFile::Status::ok:
                break;
        }

        if (contents.damage == 0)
            return {};

        // The order matters: the original is replaced only once its copy exists, and a failed copy
        // leaves it untouched.
        if (! keepDamaged (file, contents) || ! writeTextFileAtomically (file, fileText (contents.lines)))
            return name + ProfileText::describe (contents.damage)
                 + tr8 ("。\n已尽量读出其中的设置,但无法改存这个文件。");

        return name + ProfileText::describe (contents.damage)
             + tr8 ("。\n已尽量读出其中的设置,并改存为UTF-8编码;原来的文件另存为“") + badName
             + juce::String::fromUTF8 ("”。");
    }
}

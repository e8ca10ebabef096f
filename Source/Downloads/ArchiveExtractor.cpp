/*
 * Unpacks a ZIP held in memory in two passes over its entries. The first sorts them into accepted
 * indexes and skipped names and adds up the declared sizes; the second writes the accepted ones in
 * order and holds each to its declared size. A failure ends the run at once, and files finished
 * before it stay on disk and in the written list.
 */
#include "Downloads/ArchiveExtractor.h"
#include "App/Utf8Text.h"

#include <cstring>

bool ArchiveExtractor::isSafeEntryName (const juce::String& name, const juce::File& folder)
{
    // JUCE keeps a ZIP entry's name bytes as they are; invalid UTF-8 in them
    // makes JUCE's path functions misread the name (and loop), so it is refused first.
    const char* raw = name.toRawUTF8();
    if (! Utf8Text::isValid (raw, std::strlen (raw)))
        return false;

    if (name.isEmpty() || name.startsWithChar ('/') || name.containsChar ('\\') || name.containsChar (0)
        || juce::File::isAbsolutePath (name))
        return false;

    // Whole parts are compared, so "a..b" passes, while "a/../b" is refused even though it would
    // resolve inside the folder.
    for (const auto& part : juce::StringArray::fromTokens (name, "/", {}))
        if (part == ".." || part == ".")
            return false;

    // The resolved path is tested as well: a name that ends up at the folder itself or outside it
    // is no child of it.
    const auto target = folder.getChildFile (name);
    return target.isAChildOf (folder);
}

ArchiveExtractor::Outcome ArchiveExtractor::extract (const juce::MemoryBlock& archive, const juce::File& folder,
                                                    juce::int64 sizeLimit)
{
    Outcome outcome;
    // The stream reads the caller's block without copying it, so the block must outlive zip. The
    // final true hands the stream to zip for deletion.
    juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
    if (zip.getNumEntries() == 0)
    {
        outcome.result = juce::Result::fail ("the archive cannot be read or is empty");
        return outcome;
    }

    // Decide what is written, and refuse oversized archives, before writing anything.
    juce::Array<int> accepted;
    juce::int64 total = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry->filename.endsWithChar ('/'))
            continue;   // folders are made as their files need them

        if (entry->isSymbolicLink || ! isSafeEntryName (entry->filename, folder))
        {
            // Refused names are only recorded; they do not fail the archive while another entry is
            // accepted.
            outcome.skipped.add (entry->filename);
            continue;
        }
        // A negative declared size counts as 0 and so cannot pull the total down. The same clamp
        // in the second pass gives such an entry no allowance, and its first byte fails it.
        total += juce::jmax ((juce::int64) 0, entry->uncompressedSize);
        accepted.add (i);
    }

    if (total > sizeLimit)
    {
        outcome.result = juce::Result::fail ("the archive would unpack to " + juce::String (total) + " bytes");
        return outcome;
    }
    // Reached also by an archive of nothing but folder entries, in which case skipped is empty.
    if (accepted.isEmpty())
    {
        outcome.result = juce::Result::fail ("the archive holds nothing that may be unpacked here");
        return outcome;
    }

    juce::int64 written = 0;
    for (auto index : accepted)
    {
        const auto* entry = zip.getEntry (index);
        const auto target = folder.getChildFile (entry->filename);
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        if (in == nullptr || ! target.getParentDirectory().createDirectory().wasOk())
        {
            outcome.result = juce::Result::fail ("cannot unpack " + entry->filename);
            return outcome;
        }

        // The declared size is the entry's allowance; a longer stream is a forgery.
        const auto allowance = juce::jmin (juce::jmax ((juce::int64) 0, entry->uncompressedSize), sizeLimit - written);
        // JUCE opens an existing file for appending, so the old one must go first or its bytes
        // would stay in front of the new ones.
        target.deleteFile();
        auto out = std::make_unique<juce::FileOutputStream> (target);
        if (! out->openedOk())
        {
            outcome.result = juce::Result::fail ("cannot write " + target.getFullPathName());
            return outcome;
        }

        char buffer[16384];
        juce::int64 copied = 0;
        bool tooLong = false;
        for (;;)
        {
            const auto n = in->read (buffer, (int) sizeof (buffer));
            if (n <= 0)
                break;
            // Tested before writing, so the excess never reaches the disk. With an allowance of
            // 20000, a first chunk of 16384 is written, but a second full one would make 32768 and
            // stops the loop.
            if (copied + n > allowance)
            {
                tooLong = true;
                break;
            }
            out->write (buffer, (size_t) n);
            copied += n;
        }
        out->flush();
        // Writes are buffered and may fail only when flushed, so the status is read after the
        // flush.
        const bool writeFailed = out->getStatus().failed();
        // Closes the file before the branch below may delete it.
        out = nullptr;

        if (tooLong || writeFailed)
        {
            target.deleteFile();
            outcome.result = juce::Result::fail (tooLong ? entry->filename + " is longer than it declares"
                                                         : "cannot write " + target.getFullPathName());
            return outcome;
        }

        // Counts the bytes really copied, which lowers what the next entry may take from
        // sizeLimit.
        written += copied;
        outcome.written.add (entry->filename);
    }

    return outcome;
}

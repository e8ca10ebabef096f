#include "App/AtomicWrite.h"

#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    bool writeAll (int fd, const void* data, size_t numBytes)
    {
        auto* bytes = static_cast<const char*> (data);
        size_t written = 0;

        while (written < numBytes)
        {
            const auto n = ::write (fd, bytes + written, numBytes - written);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            written += (size_t) n;
        }
        return true;
    }

    /** The temporary file, flush and rename around a function that fills the file. */
    bool replaceAtomically (const juce::File& target, const std::function<bool (int fd)>& fill)
    {
        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory())
            return false;

        // A name of our own in the same folder, so the rename never crosses file systems.
        const auto temp = folder.getNonexistentChildFile ("." + target.getFileName() + ".tmp", "", false);
        const auto tempPath = temp.getFullPathName().toStdString();

        const int fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;

        bool ok = fill (fd);
        ok = ok && ::fsync (fd) == 0;
        ok = (::close (fd) == 0) && ok;

        // Keep the permissions of the file we replace.
        struct stat targetStat {};
        if (ok && ::stat (target.getFullPathName().toRawUTF8(), &targetStat) == 0)
            ::chmod (tempPath.c_str(), targetStat.st_mode & 07777);

        ok = ok && std::rename (tempPath.c_str(), target.getFullPathName().toRawUTF8()) == 0;

        if (! ok)
            ::unlink (tempPath.c_str());

        return ok;
    }
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceAtomically (target, [&] (int fd) { return writeAll (fd, data, numBytes); });
}

bool copyFileAtomically (const juce::File& source, const juce::File& target)
{
    juce::FileInputStream in (source);
    if (! in.openedOk())
        return false;

    return replaceAtomically (target, [&] (int fd) {
        juce::HeapBlock<char> chunk (1 << 16);
        for (;;)
        {
            const auto n = in.read (chunk.get(), 1 << 16);
            if (n < 0)
                return false;
            if (n == 0)
                return in.isExhausted();
            if (! writeAll (fd, chunk.get(), (size_t) n))
                return false;
        }
    });
}

bool writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    return writeFileAtomically (target, data.getData(), data.getSize());
}

bool writeTextFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return writeFileAtomically (target, utf8, std::strlen (utf8));
}

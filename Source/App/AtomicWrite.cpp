#include "App/AtomicWrite.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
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

    /** Opens and locks the target's one temporary file, ".<name>.tmp" in the
        same folder (so the rename never crosses file systems). A writer killed
        half-way leaves that file behind and the next write reuses it, so
        crashes never pile temporary files up. Writers (threads or processes)
        take turns through the lock; one that waited may find that the file it
        opened was renamed over the target meanwhile, and opens the name again.
        Returns the descriptor, or -1. */
    int openLockedTemporary (const std::string& tempPath)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const int fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0)
                return -1;

            int locked;
            do { locked = ::flock (fd, LOCK_EX); } while (locked != 0 && errno == EINTR);

            struct stat opened {}, named {};
            if (locked == 0 && ::fstat (fd, &opened) == 0 && ::stat (tempPath.c_str(), &named) == 0
                && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            {
                if (S_ISREG (opened.st_mode) && ::ftruncate (fd, 0) == 0)
                    return fd;
                ::close (fd);
                return -1;
            }

            ::close (fd);
            if (locked != 0)
                return -1;
        }
        return -1;
    }

    /** The temporary file, flush and rename around a function that fills the file. */
    bool replaceAtomically (const juce::File& target, const std::function<bool (int fd)>& fill)
    {
        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory())
            return false;

        const auto tempPath = folder.getChildFile ("." + target.getFileName() + ".tmp").getFullPathName().toStdString();
        const auto targetPath = target.getFullPathName().toStdString();

        const int fd = openLockedTemporary (tempPath);
        if (fd < 0)
            return false;

        bool ok = fill (fd);
        ok = ok && ::fsync (fd) == 0;

        // Keep the permissions of the file we replace.
        struct stat targetStat {};
        if (ok && ::stat (targetPath.c_str(), &targetStat) == 0)
            ::fchmod (fd, targetStat.st_mode & 07777);

        // Renamed while still locked, so no other writer can be filling it now.
        ok = ok && std::rename (tempPath.c_str(), targetPath.c_str()) == 0;

        if (! ok)
            ::unlink (tempPath.c_str());

        ::close (fd);   // releases the lock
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

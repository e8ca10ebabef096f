#include "App/AtomicWrite.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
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

    auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    bool ok = true;

    while (written < numBytes)
    {
        const auto n = ::write (fd, bytes + written, numBytes - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        written += (size_t) n;
    }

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

bool writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    return writeFileAtomically (target, data.getData(), data.getSize());
}

bool writeTextFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return writeFileAtomically (target, utf8, std::strlen (utf8));
}

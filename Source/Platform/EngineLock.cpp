#include "Platform/EngineLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

EngineLock::~EngineLock()
{
    release();
}

juce::File EngineLock::lockFile()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
        return juce::File (runtime).getChildFile ("zuvtone-engine.lock");
    return juce::File ("/tmp/zuvtone-engine-" + juce::String ((int) ::geteuid()) + ".lock");
}

int EngineLock::openLockFile()
{
    // Never through a link, and only a file of our own: in /tmp anyone could
    // have put something under that name first.
    const int f = ::open (lockFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0)
        return -1;

    struct stat info {};
    if (::fstat (f, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
    {
        ::close (f);
        return -1;
    }
    return f;
}

bool EngineLock::acquire()
{
    if (fd >= 0)
        return true;

    const int f = openLockFile();
    if (f < 0)
        return false;

    int locked;
    do { locked = ::flock (f, LOCK_EX | LOCK_NB); } while (locked != 0 && errno == EINTR);
    if (locked != 0)
    {
        ::close (f);
        return false;
    }

    fd = f;
    return true;
}

void EngineLock::release()
{
    if (fd < 0)
        return;
    ::flock (fd, LOCK_UN);
    ::close (fd);
    fd = -1;
}

bool EngineLock::isHeldByAnother() const
{
    if (fd >= 0)
        return false;

    // Each open file is a lock of its own, so a try on a fresh one sees any other holder.
    EngineLock probe;
    return ! probe.acquire();
}

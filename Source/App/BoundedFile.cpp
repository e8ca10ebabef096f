/*
 * Reads a whole file into memory under a byte limit and turns a failure into a sentence for the
 * user. The checks use the opened descriptor, not the path, so the file examined is the file read.
 * The size from fstat is only a first guess: the loop grows the block as bytes arrive, up to one
 * byte past the limit, and that extra byte is how an oversized file is noticed.
 */
#include "App/BoundedFile.h"
#include "App/Translation.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }

    // Closes the file on each return path of read(); a failed open holds -1, which is skipped.
    struct Descriptor
    {
        explicit Descriptor (int f) : fd (f) {}
        ~Descriptor() { if (fd >= 0) ::close (fd); }
        int fd;
    };
}

namespace BoundedFile
{
    Status read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        data.reset();

        // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
        const Descriptor in (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (in.fd < 0)
            return errno == ENOENT || errno == ENOTDIR ? Status::missing : Status::unreadable;

        struct stat info {};
        if (::fstat (in.fd, &info) != 0)
            return Status::unreadable;
        if (! S_ISREG (info.st_mode))
            return Status::notRegular;
        if ((juce::int64) info.st_size > maxBytes)
            return Status::tooLarge;

        // The file may grow while it is read: never more than the limit.
        data.setSize ((size_t) info.st_size);
        size_t got = 0;
        for (;;)
        {
            // A full block does not yet mean the end of the file. With a large enough limit, a
            // 100-byte file grows its block to 65636 bytes, and the next read returns 0, which
            // ends the loop.
            if (got == data.getSize())
            {
                if ((juce::int64) got > maxBytes)
                {
                    data.reset();
                    return Status::tooLarge;
                }
                // Grown by half again at least: files whose size reads 0 (those in /proc) grow here.
                data.setSize (juce::jmin ((size_t) maxBytes + 1, got + juce::jmax ((size_t) 65536, got / 2)));
            }

            const auto n = ::read (in.fd, static_cast<char*> (data.getData()) + got, data.getSize() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                data.reset();
                return Status::unreadable;
            }
            if (n == 0)
                break;
            got += (size_t) n;
        }

        if ((juce::int64) got > maxBytes)
        {
            data.reset();
            return Status::tooLarge;
        }
        // Cuts off the spare room, or the unused tail when the file shrank while being read.
        data.setSize (got);
        return Status::ok;
    }

    // The limit appears only in the tooLarge sentence, so pass the same one that read() was given.
    juce::String describe (Status status, const juce::File& file, juce::int64 maxBytes)
    {
        const auto name = utf8 ("“") + file.getFullPathName() + utf8 ("”");
        switch (status)
        {
            case Status::ok:         return {};
            case Status::missing:    return name + utf8 ("不存在。");
            case Status::notRegular: return name + utf8 ("不是普通文件(可能是设备、管道或文件夹),没有读取。");
            case Status::tooLarge:   return name + utf8 ("太大(超过 ") + juce::File::descriptionOfSizeInBytes (maxBytes)
                                          + utf8 ("),不像是这个程序的文件,没有读取。");
            case Status::unreadable: return name + utf8 ("无法读取。");
        }
        return {};
    }
}

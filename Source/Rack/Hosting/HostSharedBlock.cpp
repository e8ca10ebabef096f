/*
 * Maps one fixed-size block into two processes and lets them sleep and wake on words inside it.
 * One side calls create and passes the name on; the other calls open, which accepts the block only
 * if size, magic and version match. Both routes drop any earlier mapping first, and only the
 * creator removes the name.
 */
#include "Rack/Hosting/HostSharedBlock.h"

#include <atomic>
#include <climits>
#include <fcntl.h>
#include <linux/futex.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The kernel compares and sleeps on the raw word at the atomic's address, so the atomic must have
// no hidden lock or extra bytes.
static_assert (std::atomic<std::uint32_t>::is_always_lock_free, "futex words must be plain 32-bit words");
static_assert (sizeof (std::atomic<std::uint32_t>) == 4, "futex words must be plain 32-bit words");

namespace SharedFutex
{
    void wait (std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t timeoutNs)
    {
        timespec timeout {};
        timespec* limit = nullptr;
        if (timeoutNs >= 0)
        {
            // The timeout is relative: 1500000000 ns becomes 1 s plus 500000000 ns. A negative
            // value leaves limit null, which waits without end.
            timeout.tv_sec = (time_t) (timeoutNs / 1000000000);
            timeout.tv_nsec = (long) (timeoutNs % 1000000000);
            limit = &timeout;
        }
        ::syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAIT, expected, limit, nullptr, 0);
    }

    void wakeAll (std::atomic<std::uint32_t>& word)
    {
        ::syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    }
}

//==============================================================================
HostSharedMemory::~HostSharedMemory()
{
    release();
}

void HostSharedMemory::release()
{
    if (block != nullptr)
        ::munmap (block, sizeof (HostSharedBlock));
    // Unlinking removes just the name; a process that has already mapped the block keeps its
    // memory.
    if (owner && ! name.empty())
        ::shm_unlink (name.c_str());
    // Resetting the members makes a second release do nothing.
    block = nullptr;
    owner = false;
    name.clear();
}

bool HostSharedMemory::create()
{
    release();
    static std::atomic<int> counter { 0 };

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // The counter is shared by all instances in the process, and O_EXCL refuses a name already
        // in use, so the loop then tries the next number.
        const auto candidate = "/zuv-host-" + std::to_string (::getpid()) + "-" + std::to_string (++counter);
        const int fd = ::shm_open (candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;

        void* memory = MAP_FAILED;
        if (::ftruncate (fd, (off_t) sizeof (HostSharedBlock)) == 0)
            memory = ::mmap (nullptr, sizeof (HostSharedBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close (fd);

        // The name already exists here, so it must be unlinked before giving up. The mapping
        // itself does not need the closed descriptor.
        if (memory == MAP_FAILED)
        {
            ::shm_unlink (candidate.c_str());
            return false;
        }

        // Touch every page now: a page fault on the audio thread later is a stall.
        ::mlock (memory, sizeof (HostSharedBlock));
        // Constructing in place writes the magic and version that open checks, and sets the
        // handshake words to zero.
        block = new (memory) HostSharedBlock();
        name = candidate;
        owner = true;
        return true;
    }
    return false;
}

bool HostSharedMemory::open (const std::string& blockName)
{
    release();
    const int fd = ::shm_open (blockName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;

    struct stat info {};
    void* memory = MAP_FAILED;
    // The size is checked before mapping because touching pages beyond the object's end would
    // raise SIGBUS.
    if (::fstat (fd, &info) == 0 && info.st_size == (off_t) sizeof (HostSharedBlock))
        memory = ::mmap (nullptr, sizeof (HostSharedBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close (fd);

    if (memory == MAP_FAILED)
        return false;

    auto* candidate = static_cast<HostSharedBlock*> (memory);
    if (candidate->magic != HostSharedBlock::magicNumber || candidate->version != HostSharedBlock::layoutVersion)
    {
        ::munmap (memory, sizeof (HostSharedBlock));
        return false;
    }

    ::mlock (memory, sizeof (HostSharedBlock));
    // owner stays false, so releasing this side unmaps the block but leaves the creator's name in
    // place.
    block = candidate;
    name = blockName;
    return true;
}

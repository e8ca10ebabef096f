#pragma once

#include <atomic>
#include <cstdint>
#include <string>

/** The memory a plug-in host process shares with the engine: one block of
    audio each way, the parameters, and two futex words for the per-block
    handshake. Fixed size and layout, so neither side allocates or locks:

    - the engine's audio thread writes the input, sets numSamples, bumps
      `request` and wakes it; it then waits on `done` for at most the block's
      duration;
    - the host's audio thread waits on `request`, processes, stores the
      request number it finished in `done` and wakes it.

    Parameter values set by the engine side go into engineValue and raise
    engineDirty; the host applies them before the next block and publishes
    what the plug-in reports in hostValue. */
struct HostSharedBlock
{
    static constexpr std::uint32_t magicNumber = 0x7a757668;   // "zuvh"
    static constexpr std::uint32_t layoutVersion = 1;
    static constexpr int maxChannels = 8;
    static constexpr int maxBlock = 8192;
    static constexpr int maxParameters = 2048;

    struct Parameter
    {
        std::atomic<float> engineValue { 0.0f };
        std::atomic<std::uint32_t> engineDirty { 0 };
        std::atomic<float> hostValue { 0.0f };
    };

    std::uint32_t magic = magicNumber;
    std::uint32_t version = layoutVersion;

    alignas (64) std::atomic<std::uint32_t> request { 0 };
    alignas (64) std::atomic<std::uint32_t> done { 0 };
    alignas (64) std::atomic<std::int32_t> numSamples { 0 };
    std::atomic<std::int32_t> numChannels { 0 };      // channels of the engine's buffer, passed through beyond the plug-in's
    std::atomic<std::int32_t> quit { 0 };
    std::atomic<std::int32_t> latencySamples { 0 };
    std::atomic<std::int32_t> numParameters { 0 };
    std::atomic<std::uint32_t> parametersDirty { 0 };   // any engineDirty raised since the host looked

    Parameter parameters[maxParameters];
    float input[maxChannels][maxBlock];
    float output[maxChannels][maxBlock];
};

/** Futex operations on words of the shared block (shared between processes,
    so not the private variants). */
namespace SharedFutex
{
    /** Sleeps while the word holds `expected`, at most timeoutNs (< 0: no
        limit). Returns at once when it already differs; may return early. */
    void wait (std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t timeoutNs);

    /** Wakes every waiter on the word. Never blocks. */
    void wakeAll (std::atomic<std::uint32_t>& word);
}

/** One mapping of a HostSharedBlock in POSIX shared memory. The creating side
    names it and unlinks the name when it goes; the host side opens it by name. */
class HostSharedMemory
{
public:
    HostSharedMemory() = default;
    ~HostSharedMemory();

    /** A fresh block under a new name ("/zuv-host-<pid>-<n>"); false when the
        system refuses. */
    bool create();

    /** Maps the block another process created; false when the name is not
        there or is not such a block. */
    bool open (const std::string& name);

    HostSharedBlock* get() const noexcept { return block; }
    const std::string& getName() const noexcept { return name; }

private:
    void release();

    HostSharedBlock* block = nullptr;
    std::string name;
    bool owner = false;

    HostSharedMemory (const HostSharedMemory&) = delete;
    HostSharedMemory& operator= (const HostSharedMemory&) = delete;
};

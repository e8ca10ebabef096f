#include "Platform/WakeSignal.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    std::uint32_t* address (std::atomic<std::uint32_t>& word) noexcept
    {
        return reinterpret_cast<std::uint32_t*> (&word);
    }
}

void WakeSignal::signal() noexcept
{
    // Only the change from 0 to 1 can find a sleeper: later signals cost one exchange.
    if (state.exchange (1, std::memory_order_release) == 0)
        syscall (SYS_futex, address (state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool WakeSignal::wait (int timeoutMs) noexcept
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs < 0 ? 0 : timeoutMs);

    while (state.exchange (0, std::memory_order_acquire) == 0)
    {
        timespec relative {};
        timespec* timeout = nullptr;

        if (timeoutMs >= 0)
        {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return false;

            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (left).count();
            relative.tv_sec = (time_t) (ns / 1000000000);
            relative.tv_nsec = (long) (ns % 1000000000);
            timeout = &relative;
        }

        // Sleeps only while the state is still 0: a signal between the
        // exchange above and this call makes it return at once.
        syscall (SYS_futex, address (state), FUTEX_WAIT_PRIVATE, 0, timeout, nullptr, 0);
    }

    return true;
}

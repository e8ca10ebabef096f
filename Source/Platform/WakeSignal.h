#pragma once

#include <atomic>
#include <cstdint>

/** An auto-reset wake-up between threads that never locks: a Linux futex.

    signal() is wait-free and may come from any thread, a real-time audio
    callback or a sound server's data thread included (an atomic exchange,
    and a futex wake only when the state changes); it never blocks. wait()
    is for one waiting thread: it returns at once when a signal came since
    the last wait, else sleeps until one comes or the time-out passes.
    Signals that come before a wait are one signal, as with an auto-reset
    event. No call allocates. */
class WakeSignal
{
public:
    /** Wakes the waiter, or the next wait() where no one waits now. */
    void signal() noexcept;

    /** Waits up to timeoutMs (negative: for ever) for a signal; returns whether one came. */
    bool wait (int timeoutMs = -1) noexcept;

    /** Forgets a signal nobody waited for. */
    void reset() noexcept { state.store (0, std::memory_order_relaxed); }

private:
    static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t)
                   && std::atomic<std::uint32_t>::is_always_lock_free);

    std::atomic<std::uint32_t> state { 0 };   // 1: signalled and not yet taken
};

/*
 * Carries a signal out of its handler into ordinary thread code. The handler writes the signal
 * number into a process-wide pipe, and run() polls the other end, posts onQuit to the message
 * thread and starts the overdue countdown. The destructor first restores the default signal
 * actions, then ends the thread through the same pipe with a zero byte.
 */
#include "Platform/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
    int signalPipe[2] = { -1, -1 };

    void onSignal (int signalNumber)
    {
        const char byte = (char) signalNumber;
        [[maybe_unused]] auto n = ::write (signalPipe[1], &byte, 1);
    }

    constexpr int handledSignals[] = { SIGTERM, SIGINT, SIGHUP };
}

QuitSignals::QuitSignals (std::function<void()> callback)
    : juce::Thread ("quit signals"), onQuit (std::move (callback))
{
    if (signalPipe[0] < 0 && ::pipe2 (signalPipe, O_CLOEXEC) != 0)
        return;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (auto s : handledSignals)
        ::sigaction (s, &action, nullptr);

    startThread();
}

QuitSignals::~QuitSignals()
{
    for (auto s : handledSignals)
        ::signal (s, SIG_DFL);

    // Set before the wake-up byte, or a reader woken early would see no exit request and wait
    // again.
    signalThreadShouldExit();
    onSignal (0);   // wakes the reader
    stopThread (2000);
}

void QuitSignals::setOverdue (int milliseconds, std::function<void()> callback)
{
    overdueMs = milliseconds;
    onOverdue = std::move (callback);
}

void QuitSignals::run()
{
    char byte = 0;
    juce::int64 overdueAt = 0;   // 0: no quit asked yet
    while (! threadShouldExit())
    {
        pollfd reader { signalPipe[0], POLLIN, 0 };
        const auto now = juce::Time::currentTimeMillis();
        // Minus one waits without limit until a quit is asked. With a deadline of 13000, a pass at
        // 11000 waits 2000 ms.
        const int timeout = overdueAt == 0 ? -1 : (int) juce::jmax ((juce::int64) 0, overdueAt - now);
        const int ready = ::poll (&reader, 1, timeout);

        // The read here also fetches the first signal's byte, which falls through because
        // overdueAt is still 0.
        if (ready == 0 || (ready > 0 && ::read (signalPipe[0], &byte, 1) == 1 && byte != 0 && overdueAt != 0))
        {
            if (threadShouldExit())
                return;
            if (onOverdue)
                onOverdue();
            return;
        }
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0 || byte == 0)
            continue;

        if (onOverdue && overdueMs > 0)
            overdueAt = juce::Time::currentTimeMillis() + overdueMs;
        juce::MessageManager::callAsync ([cb = onQuit] { if (cb) cb(); });
    }
}

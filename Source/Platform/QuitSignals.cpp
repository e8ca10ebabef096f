/*
 * Carries a quit signal from the handler through a process-wide pipe to a reading thread, which
 * posts the callback to the message thread. A zero byte on the same pipe only wakes the reader for
 * shutdown.
 */
#include "Platform/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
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
    // Default handling returns before the thread stops, so a later signal ends the process instead
    // of going to a pipe nobody reads.
    for (auto s : handledSignals)
        ::signal (s, SIG_DFL);

    // The exit flag is set before the wake byte, so the loop sees it once read() returns.
    signalThreadShouldExit();
    onSignal (0);   // wakes the reader
    stopThread (2000);
}

void QuitSignals::run()
{
    char byte = 0;
    while (! threadShouldExit() && ::read (signalPipe[0], &byte, 1) == 1)
    {
        if (byte == 0)
            continue;

        juce::MessageManager::callAsync ([cb = onQuit] { if (cb) cb(); });
    }
}

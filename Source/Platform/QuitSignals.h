#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** Turns SIGTERM, SIGINT and SIGHUP into an orderly quit: the handler only
    writes a byte to a pipe; a small thread reads it and calls onQuit on the
    message thread, so the engine is stopped and the system's devices are
    restored as on the tray's "退出". */
class QuitSignals : private juce::Thread
{
public:
    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals() override;

    /** When the process still runs this long after the first signal (its
        quit waits on something that never comes), onOverdue runs on the
        signal thread; it must put the system back and end the process. A
        second signal makes it run at once. Set before a signal can arrive. */
    void setOverdue (int milliseconds, std::function<void()> onOverdue);

private:
    void run() override;

    std::function<void()> onQuit, onOverdue;
    int overdueMs = 0;
};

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

private:
    void run() override;

    std::function<void()> onQuit;
};

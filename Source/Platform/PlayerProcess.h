#pragma once

#include <juce_core/juce_core.h>

/** One child process started from a program file and an argument list, with
    no shell in between (arguments reach the program exactly as given), no
    terminal, standard input, output and error on /dev/null, and none of our
    other file descriptors. It can be terminated at any moment.

    Not thread-safe by itself: its owner serialises start() and terminate(). */
class PlayerProcess
{
public:
    PlayerProcess() = default;
    ~PlayerProcess();

    /** Starts the program; returns false when it could not be started. A
        process started before is left alone (terminate it first). */
    bool start (const juce::File& program, const juce::StringArray& arguments);

    /** Ends the process (SIGKILL) and reaps it; harmless when it has ended
        already or none was started. */
    void terminate();

    bool isRunning();
    int getPid() const noexcept { return pid; }

private:
    int pid = -1;

    JUCE_DECLARE_NON_COPYABLE (PlayerProcess)
};

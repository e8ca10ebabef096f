#pragma once

#include <juce_core/juce_core.h>

/** Runs a command and returns its standard output (trimmed); for xdotool and friends. */
juce::String runCommand (const juce::StringArray& command, int timeoutMs = 10000);

/** The X window ids whose title contains the text (visible ones only when asked). */
juce::StringArray findWindows (const juce::String& title, bool onlyVisible);

/** A program started as a child process with extra environment, stopped on destruction. */
class ProgramProcess
{
public:
    ProgramProcess (const juce::StringArray& command, const juce::StringPairArray& environment);
    ~ProgramProcess();

    bool isRunning() const;
    /** Waits for the process to end; returns its exit code, or -1 on time-out. */
    int waitForExit (int timeoutMs);
    void sendSignal (int signalNumber);
    int getPid() const noexcept { return pid; }

private:
    int pid = -1;
    int exitCode = -1;
    bool exited = false;
};

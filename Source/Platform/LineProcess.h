#pragma once

#include <juce_core/juce_core.h>
#include <mutex>

/** A child process we talk to in lines of text: its standard input and output
    are a socket pair (a write to a process that died fails instead of raising
    SIGPIPE), its standard error is inherited, none of our other file
    descriptors reach it. Started with no shell in between.

    writeLine() may be called from any thread; readLine() from one reader
    thread only; start() and stop() by the owner, not while reading. */
class LineProcess
{
public:
    LineProcess() = default;
    ~LineProcess();

    /** Starts the program; false when it could not be started. */
    bool start (const juce::File& program, const juce::StringArray& arguments);

    /** Writes the text and a newline; false when the process is gone. */
    bool writeLine (const juce::String& line);

    /** Blocks until a whole line arrives (returned without the newline), or
        returns false when the process closed its output or stop() was called. */
    bool readLine (juce::String& line);

    /** Ends the conversation: a blocked readLine() returns false, further writes
        fail. The owner joins its reader thread after this and before stop(). */
    void shutdownChannel();

    /** Closes the pipes, asks the process to end (SIGTERM) and waits up to the
        given time before SIGKILL; reaps it. Harmless when not running. */
    void stop (int waitMs = 2000);

    /** Sends a signal to the running process. */
    void sendSignal (int signalNumber);

    int getPid() const noexcept { return pid; }

    /** Whether the process has ended (reaps it when it has). */
    bool hasEnded();

private:
    int pid = -1;
    int channel = -1;          // our end of the socket pair
    std::mutex writeLock;
    std::string pending;       // read but not yet returned
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE (LineProcess)
};

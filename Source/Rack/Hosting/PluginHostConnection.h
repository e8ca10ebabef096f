#pragma once

#include "Rack/Hosting/HostSharedBlock.h"
#include "Platform/LineProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <condition_variable>
#include <functional>
#include <mutex>

/** The engine's side of one plug-in host process: starts "zuvtool
    plugin-host" on a fresh shared block, waits for it to load the plug-in,
    and carries the requests that are not audio (prepare, state, editor) as
    lines. Requests come from the message thread or a loader thread, one at a
    time, each with a time limit; a host that dies or stops answering only
    fails its requests.

    Events of the host (latency changes, an editor closed, the end of the
    process) are passed to the callbacks on the connection's reader thread. */
class PluginHostConnection : private juce::Thread
{
public:
    PluginHostConnection();
    ~PluginHostConnection() override;

    /** Starts the host and waits for the plug-in to load; on failure the
        reason is in `error` (a crash while loading is one). */
    bool start (const juce::File& hostProgram, const juce::PluginDescription& description,
                int timeoutMs, juce::String& error);

    /** What the host reported on loading (name, inputs, outputs, latency,
        hasEditor, parameters). */
    const juce::var& getInfo() const noexcept { return info; }

    HostSharedBlock& getShared() noexcept { return *memory.get(); }

    /** Sends a request and waits for its reply line (without the word sent);
        false when the host is gone or took longer than the limit. */
    bool request (const juce::String& line, juce::String& reply, int timeoutMs);

    /** Sends a line that has no reply; false when the host is gone. */
    bool post (const juce::String& line);

    /** Ends the process at once (SIGKILL) and wakes an audio thread waiting on it. */
    void kill();

    bool hasDied() const noexcept { return died.load(); }
    int getProcessId() const noexcept { return process.getPid(); }

    std::function<void (int)> onLatencyChanged;
    std::function<void (bool shown)> onEditorShown;
    std::function<void()> onEditorClosed;
    std::function<void()> onDied;

private:
    void run() override;

    HostSharedMemory memory;
    LineProcess process;
    juce::var info;

    std::mutex replyLock;
    std::condition_variable replyArrived;
    std::mutex requestLock;              // one request at a time
    juce::String reply;
    bool haveReply = false;
    bool waitingForReady = true;
    juce::String readyLine;
    std::atomic<bool> died { false };

    JUCE_DECLARE_NON_COPYABLE (PluginHostConnection)
};

#pragma once

#include "Platform/RealtimeScheduling.h"

#include <juce_core/juce_core.h>
#include <functional>
#include <optional>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

/** Plain value records of what the Pulse server reports. They are copied out
    of libpulse's callbacks, so they stay valid after the call that made them. */
namespace Pulse
{
    inline constexpr juce::uint32 invalidIndex = 0xffffffffu;

    /** A sink or a source. */
    struct DeviceInfo
    {
        juce::uint32 index = invalidIndex;
        juce::String name;           // the device path of our hardware lists
        juce::String description;    // the friendly name
        juce::String hardwareId;     // usb\VID_xxxx&PID_xxxx, else the bus path, else the name
        juce::uint32 ownerModule = invalidIndex;
        int sampleRate = 0;
        int channels = 0;
        bool isMonitor = false;      // a sink's monitor source
        juce::String monitorSource;  // sinks: the name of their monitor
    };

    struct ModuleInfo
    {
        juce::uint32 index = invalidIndex;
        juce::String name;
        juce::String argument;
    };

    struct ServerInfo
    {
        juce::String serverName;
        juce::String serverVersion;
        juce::String defaultSink;
        juce::String defaultSource;
        int sampleRate = 0;
    };

    /** A playback stream of a program (sink input) or a recording one (source output). */
    struct StreamInfo
    {
        juce::uint32 index = invalidIndex;
        juce::uint32 device = invalidIndex;   // sink or source index
        juce::uint32 ownerModule = invalidIndex;
        juce::uint32 client = invalidIndex;
        juce::String name;
        juce::String applicationName;
        juce::String binary;   // application.process.binary (sink inputs)
    };
}

/** One connection to the Pulse server (PulseAudio or PipeWire's Pulse server)
    with its own threaded main loop.

    Every operation is waited for under the main loop's lock, and every libpulse
    callback signals the loop, so the calls here are synchronous and may come
    from any thread except the main loop's own. Streams (PulseStream) run on a
    connection too; whoever drives a stream takes the lock with Lock.

    Real-time users (the engine's device, the card link) each own a connection,
    so a slow query on one never holds up the audio of another. */
class PulseContext
{
public:
    explicit PulseContext (const juce::String& clientName);
    ~PulseContext();

    PulseContext (const PulseContext&) = delete;
    PulseContext& operator= (const PulseContext&) = delete;

    /** Connects without spawning a server; waits until ready, failed or the
        time-out. Returns false with the reason in getLastError(). */
    bool connect (int timeoutMs = 5000);
    void disconnect();
    bool isConnected() const;
    juce::String getLastError() const;

    // Queries and changes; each returns nothing / false when disconnected.
    std::vector<Pulse::DeviceInfo> listSinks();
    std::vector<Pulse::DeviceInfo> listSources();
    std::optional<Pulse::DeviceInfo> findSink (const juce::String& name);
    std::optional<Pulse::DeviceInfo> findSource (const juce::String& name);
    std::vector<Pulse::ModuleInfo> listModules();
    std::optional<Pulse::ServerInfo> getServerInfo();
    std::optional<juce::uint32> loadModule (const juce::String& name, const juce::String& argument);
    bool unloadModule (juce::uint32 index);
    bool setDefaultSink (const juce::String& name);
    bool setDefaultSource (const juce::String& name);
    std::vector<Pulse::StreamInfo> listSinkInputs();
    std::vector<Pulse::StreamInfo> listSourceOutputs();
    bool moveSinkInput (juce::uint32 index, const juce::String& sinkName);
    bool moveSourceOutput (juce::uint32 index, const juce::String& sourceName);

    /** Subscribes to server, sink and source changes; each change event adds
        one to getChangeCount() and signals the loop (PipeWire applies a new
        default a little later than it acknowledges it). */
    bool subscribeToChanges();
    juce::uint32 getChangeCount() const noexcept;

    /** Gives the connection's event thread (libpulse's, which receives and
        sends the streams' audio) real-time scheduling at the priority, as
        RealtimeScheduling grants it: for connections that carry audio, which
        a busy machine would otherwise hand on late. Call while connected,
        without the lock. */
    RealtimeScheduling::Method raiseEventThread (int priority);

    /** Waits until the condition holds (checked under the lock after every
        event) or the time runs out. */
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs);

    /** The same with the lock already held (once: the loop's lock is recursive,
        but waiting releases only one level of it). */
    bool waitUntilLocked (const std::function<bool()>& condition, int timeoutMs);

    /** The main loop's lock (recursive; held by libpulse during callbacks). */
    class Lock
    {
    public:
        explicit Lock (PulseContext&);
        ~Lock();
        Lock (const Lock&) = delete;
        Lock& operator= (const Lock&) = delete;

    private:
        PulseContext& owner;
    };

    // For PulseStream and other code of this layer.
    pa_threaded_mainloop* getMainloop() const noexcept { return mainloop; }
    pa_context* getContext() const noexcept { return context; }

    /** Waits, with the lock held, until the operation is done; unrefs it.
        False when it was null or the connection failed meanwhile. */
    bool waitForOperation (pa_operation*);

    /** Waits for the next event, with the lock held (pa_threaded_mainloop_wait). */
    void waitForEvent();

    /** Wakes every thread waiting in waitForEvent (callable with the lock held). */
    void signal();

    /** Whether the connection is usable; call with the lock held. */
    bool isReadyLocked() const;

    /** Takes the lock and, when connected, starts the query and waits for it to finish. */
    void runQuery (const std::function<pa_operation* (pa_context*)>& start);

    void setLastError (const juce::String&);

    /** Counts a change event and wakes the waiters (the subscription callback). */
    void noteChange();

private:
    bool runWithSuccess (const std::function<pa_operation* (void* userData)>& start);

    juce::String clientName;
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    std::atomic<juce::uint32> changeCount { 0 };
    mutable juce::CriticalSection errorLock;
    juce::String lastError;
};

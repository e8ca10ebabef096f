#pragma once

#include "Platform/PulseContext.h"

#include <juce_core/juce_core.h>
#include <functional>
#include <map>
#include <memory>

/** The playback streams of other programs as the Pulse server reports them,
    event by event: one connection of its own, subscribed to sink-input and
    sink events (never polled). A new stream's properties are fetched at once
    and handed to the listener with the sink it plays on; so are its later
    changes (a move by anyone), and its end.

    For each stream whose level is wanted, a peak-detecting record stream on
    its sink's monitor, restricted to that stream (what volume meters of mixers
    do), reports its level at about 25 Hz.

    The listener and the move callbacks run on the connection's event thread
    (libpulse's): they must not wait for the server. start/stop and the
    requests come from any other thread. */
class SinkInputWatcher
{
public:
    struct Stream
    {
        juce::uint32 index = Pulse::invalidIndex;
        juce::String applicationName, binary, iconName, mediaName;
        int processId = 0;
        juce::uint32 ownerModule = Pulse::invalidIndex;
        juce::uint32 client = Pulse::invalidIndex;   // none for a module's own stream (a loopback)
        juce::uint32 sink = Pulse::invalidIndex;
        juce::String sinkName;   // empty while the sink is not known
    };

    struct Listener
    {
        virtual ~Listener() = default;
        /** A stream that appeared (isNew) or was there at start, or changed. */
        virtual void streamSeen (const Stream&, bool isNew) = 0;
        virtual void streamGone (juce::uint32 index) = 0;
    };

    SinkInputWatcher();
    ~SinkInputWatcher();

    /** Connects, subscribes, and reports every stream there is as not new. */
    bool start (Listener&);
    void stop();
    bool isRunning() const noexcept { return pulse != nullptr; }

    /** Asks the server to move the stream; done(success) follows on the event thread. */
    void move (juce::uint32 index, const juce::String& sinkName, std::function<void (bool)> done);

    /** Asks for the stream's state again; the listener hears it as a change. */
    void refresh (juce::uint32 index);

    /** Level meters: watched streams get a peak stream each; any thread. */
    void setMeteredStreams (const std::vector<juce::uint32>& indices);
    /** The last peak (0..1) of a metered stream, or 0. */
    float getPeak (juce::uint32 index) const;

private:
    struct Impl;
    std::unique_ptr<PulseContext> pulse;
    std::unique_ptr<Impl> impl;
};

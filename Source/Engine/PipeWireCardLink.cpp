#include "Engine/PipeWireCardLink.h"
#include "Platform/PulseNames.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cstring>

namespace
{
    constexpr size_t bytesPerFrame = 8;   // S32 stereo
    constexpr int openTimeoutMs = 5000;   // a stalled WirePlumber must not hang the engine's start
    constexpr int closeTimeoutMs = 2000;

    size_t wholeFrames (size_t bytes) noexcept { return bytes / bytesPerFrame * bytesPerFrame; }

    /** One of the link's streams as the loop thread and the data thread see it. */
    struct StreamSide
    {
        pw_stream* stream = nullptr;
        spa_hook listener {};
        pw_thread_loop* loop = nullptr;
        AudioRing ring;
        std::atomic<int> state { PW_STREAM_STATE_UNCONNECTED };
        std::atomic<bool> failed { false };   // an error, or the card's sink went
        juce::String error;                   // under the loop's lock
    };

    /** A capture of a card sink's monitor. */
    struct CaptureSide : StreamSide
    {
        juce::WaitableEvent* arrival = nullptr;
        std::atomic<size_t> largestLump { 0 };
        std::atomic<juce::uint32> overruns { 0 };   // lumps the ring had no room for
        BacklogControl backlog;                     // the streamer thread's
    };

    /** The broadcast mix into zuvvad_mix. */
    struct PlaybackSide : StreamSide
    {
        std::atomic<juce::uint32> underruns { 0 };   // times the graph found the ring dry
        bool dry = true;                             // the data thread's: nothing played since the last run dry
    };

    static_assert (std::atomic<size_t>::is_always_lock_free && std::atomic<juce::uint32>::is_always_lock_free
                   && std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    void onStateChanged (void* data, pw_stream_state, pw_stream_state state, const char* error)
    {
        auto& side = *static_cast<StreamSide*> (data);
        side.state.store (state);
        if (state == PW_STREAM_STATE_ERROR)
        {
            side.error = juce::String::fromUTF8 (error != nullptr ? error : "stream error");
            side.failed.store (true);
        }
        pw_thread_loop_signal (side.loop, false);
    }

    /** Data thread (real-time): the graph's lump into the ring, and a wake for the streamer. */
    void onCaptureProcess (void* data)
    {
        auto& side = *static_cast<CaptureSide*> (data);
        auto* buffer = pw_stream_dequeue_buffer (side.stream);
        if (buffer == nullptr)
            return;

        const auto& d = buffer->buffer->datas[0];
        if (d.data != nullptr && d.chunk != nullptr)
        {
            const auto offset = std::min (d.chunk->offset, d.maxsize);
            const auto size = wholeFrames (std::min (d.chunk->size, d.maxsize - offset));
            if (side.ring.write (static_cast<const char*> (d.data) + offset, size) < size)
                side.overruns.fetch_add (1, std::memory_order_relaxed);
            if (size > side.largestLump.load (std::memory_order_relaxed))
                side.largestLump.store (size, std::memory_order_relaxed);
        }
        pw_stream_queue_buffer (side.stream, buffer);

        // The event's lock is only ever held for a moment by the streamer.
        if (side.arrival != nullptr)
            side.arrival->signal();
    }

    /** Data thread (real-time): what the ring holds out to the graph, silence where it ran dry. */
    void onPlaybackProcess (void* data)
    {
        auto& side = *static_cast<PlaybackSide*> (data);
        auto* buffer = pw_stream_dequeue_buffer (side.stream);
        if (buffer == nullptr)
            return;

        auto& d = buffer->buffer->datas[0];
        if (d.data != nullptr && d.chunk != nullptr)
        {
            auto frames = (juce::uint64) d.maxsize / bytesPerFrame;
            if (buffer->requested > 0)
                frames = std::min (frames, (juce::uint64) buffer->requested);
            const auto wanted = (size_t) frames * bytesPerFrame;
            const auto got = side.ring.read (d.data, wanted);

            if (got < wanted)
            {
                std::memset (static_cast<char*> (d.data) + got, 0, wanted - got);
                if (! side.dry)
                    side.underruns.fetch_add (1, std::memory_order_relaxed);
                side.dry = true;
            }
            else
            {
                side.dry = false;
            }

            d.chunk->offset = 0;
            d.chunk->stride = (int32_t) bytesPerFrame;
            d.chunk->size = (uint32_t) wanted;
        }
        pw_stream_queue_buffer (side.stream, buffer);
    }

    const pw_stream_events captureEvents = []
    {
        pw_stream_events e {};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = onStateChanged;
        e.process = onCaptureProcess;
        return e;
    }();

    const pw_stream_events playbackEvents = []
    {
        pw_stream_events e {};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = onStateChanged;
        e.process = onPlaybackProcess;
        return e;
    }();
}

//==============================================================================
/** The PipeWire side of the link: its own thread loop, context and core, the
    registry that shows the card's sinks, and the three streams with their
    rings. Everything in it is touched under the loop's lock, but the rings
    and atomics the callbacks and the streamer share. */
struct PipeWireCardLink::Connection
{
    // The card's sinks, in the order of cardNodes.
    static constexpr const char* sinkNames[] = { PulseNames::musicSink, PulseNames::listenSink, PulseNames::mixSink };

    ~Connection()
    {
        // Streams go first (their destruction waits for the data thread to
        // leave their callbacks), then the connection, then the loop's thread.
        if (loop != nullptr)
        {
            pw_thread_loop_lock (loop);
            for (StreamSide* side : { (StreamSide*) &music, (StreamSide*) &notMix, (StreamSide*) &mix })
            {
                if (side->stream == nullptr)
                    continue;
                if (const auto id = pw_stream_get_node_id (side->stream); id != SPA_ID_INVALID)
                    ownNodes[ownNodesLeft++] = id;
                pw_stream_destroy (side->stream);
            }

            // A closed link is gone from the server (its Pulse server lists
            // the streams until the nodes go): the nodes' removal is waited for.
            if (core != nullptr && registry != nullptr && ! coreFailed && ownNodesLeft > 0)
            {
                synced = false;
                pendingSync = pw_core_sync (core, PW_ID_CORE, 0);
                waitUntil ([this] { return coreFailed || (synced && ownNodesLeft == 0); }, closeTimeoutMs);
            }

            if (registry != nullptr)
            {
                spa_hook_remove (&registryListener);
                pw_proxy_destroy (reinterpret_cast<pw_proxy*> (registry));
            }
            if (core != nullptr)
            {
                spa_hook_remove (&coreListener);
                pw_core_disconnect (core);
            }
            pw_thread_loop_unlock (loop);
            pw_thread_loop_stop (loop);
        }
        if (context != nullptr)
            pw_context_destroy (context);
        if (loop != nullptr)
            pw_thread_loop_destroy (loop);
    }

    /** Connects and lists the server's nodes; false (error set) when no server answers. */
    bool connect (juce::String& error)
    {
        static const bool initialised = [] { pw_init (nullptr, nullptr); return true; }();
        juce::ignoreUnused (initialised);

        loop = pw_thread_loop_new ("zuv-card-link", nullptr);
        if (loop == nullptr)
        {
            error = "no PipeWire loop";
            return false;
        }

        // client-rt.conf: the data thread, which runs the streams' process
        // callbacks, is made real-time by PipeWire's own module.
        context = pw_context_new (pw_thread_loop_get_loop (loop),
                                  pw_properties_new (PW_KEY_CONFIG_NAME, "client-rt.conf",
                                                     PW_KEY_APP_NAME, appName().toRawUTF8(), nullptr),
                                  0);
        if (context == nullptr || pw_thread_loop_start (loop) != 0)
        {
            error = "no PipeWire context";
            return false;
        }

        Lock lock (loop);
        core = pw_context_connect (context, nullptr, 0);
        if (core == nullptr)
        {
            error = "no PipeWire server";
            return false;
        }
        pw_core_add_listener (core, &coreListener, &coreEvents, this);

        registry = pw_core_get_registry (core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener (registry, &registryListener, &registryEvents, this);

        // Every global the server has comes before the answer to this sync.
        pendingSync = pw_core_sync (core, PW_ID_CORE, 0);
        if (! waitUntil ([this] { return synced || coreFailed; }))
            error = "the PipeWire server does not answer";
        else if (coreFailed)
            error = "PipeWire: " + coreError;
        return error.isEmpty();
    }

    bool hasCard() const
    {
        Lock lock (loop);
        return std::none_of (std::begin (cardNodes), std::end (cardNodes), [] (auto id) { return id == SPA_ID_INVALID; });
    }

    /** Connects the three streams to the card and waits until the server has
        their nodes; false (error set) when one fails. */
    bool connectStreams (int rate, juce::WaitableEvent* arrival, juce::String& error)
    {
        const auto ringBytes = (size_t) (rate * ringMs / 1000) * bytesPerFrame;
        music.arrival = notMix.arrival = arrival;

        Lock lock (loop);
        auto ok = connectStream (music, "music", PulseNames::musicSink, true, rate, ringBytes)
               && connectStream (notMix, "listen only", PulseNames::listenSink, true, rate, ringBytes)
               && connectStream (mix, "broadcast mix", PulseNames::mixSink, false, rate, ringBytes);

        const auto settled = [] (const StreamSide& s)
        {
            const auto state = s.state.load();
            return state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING || state == PW_STREAM_STATE_ERROR;
        };
        ok = ok && waitUntil ([&] { return coreFailed || (settled (music) && settled (notMix) && settled (mix)); });

        for (StreamSide* side : { (StreamSide*) &music, (StreamSide*) &notMix, (StreamSide*) &mix })
            if (side->failed.load())
                error << side->error << " ";
        if (coreFailed)
            error << "PipeWire: " << coreError;
        if (! ok && error.isEmpty())
            error = "the PipeWire streams did not connect";
        return ok && error.isEmpty();
    }

    pw_thread_loop* loop = nullptr;
    CaptureSide music, notMix;
    PlaybackSide mix;

private:
    /** The loop's lock for a scope. */
    struct Lock
    {
        explicit Lock (pw_thread_loop* l) : loop (l) { pw_thread_loop_lock (loop); }
        ~Lock() { pw_thread_loop_unlock (loop); }
        pw_thread_loop* loop;
    };

    static juce::String appName() { return juce::String (PulseNames::applicationName) + " card link"; }

    /** Under the lock: waits for the loop's events until the condition holds or the time-out passes. */
    template <typename Condition>
    bool waitUntil (Condition&& done, int timeoutMs = openTimeoutMs)
    {
        timespec deadline {};
        pw_thread_loop_get_time (loop, &deadline, (int64_t) timeoutMs * SPA_NSEC_PER_MSEC);
        while (! done())
            if (pw_thread_loop_timed_wait_full (loop, &deadline) != 0)
                return done();
        return true;
    }

    bool connectStream (StreamSide& side, const char* name, const char* sink, bool capture, int rate, size_t ringBytes)
    {
        side.loop = loop;
        side.ring.allocate (ringBytes);

        // Named like our Pulse clients ("Zuvtone ..."), so that the device
        // switcher knows the streams as its own and never moves them; the
        // target is the sink's node (its monitor for a capture).
        auto* props = pw_properties_new (PW_KEY_MEDIA_TYPE, "Audio",
                                         PW_KEY_MEDIA_CATEGORY, capture ? "Capture" : "Playback",
                                         PW_KEY_APP_NAME, appName().toRawUTF8(),
                                         PW_KEY_TARGET_OBJECT, sink,
                                         nullptr);
        pw_properties_setf (props, PW_KEY_NODE_LATENCY, "%d/%d", quantumFrames, rate);
        if (capture)
            pw_properties_set (props, PW_KEY_STREAM_CAPTURE_SINK, "true");

        side.stream = pw_stream_new (core, name, props);
        if (side.stream == nullptr)
        {
            side.error = juce::String ("no PipeWire stream ") + name;
            side.failed.store (true);
            return false;
        }
        pw_stream_add_listener (side.stream, &side.listener, capture ? &captureEvents : &playbackEvents, &side);

        spa_audio_info_raw info {};
        info.format = SPA_AUDIO_FORMAT_S32;
        info.rate = (uint32_t) rate;
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;

        uint8_t podBuffer[1024];
        auto builder = SPA_POD_BUILDER_INIT (podBuffer, sizeof (podBuffer));
        const spa_pod* params[] = { spa_format_audio_raw_build (&builder, SPA_PARAM_EnumFormat, &info) };

        // Never another device: a card that goes leaves the streams unlinked.
        const auto flags = (pw_stream_flags) (PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS
                                              | PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_DONT_RECONNECT);
        if (pw_stream_connect (side.stream, capture ? PW_DIRECTION_INPUT : PW_DIRECTION_OUTPUT, PW_ID_ANY, flags,
                               params, 1) < 0)
        {
            side.error = juce::String ("PipeWire stream ") + name + " did not connect";
            side.failed.store (true);
            return false;
        }
        return true;
    }

    static void onCoreDone (void* data, uint32_t id, int seq)
    {
        auto& c = *static_cast<Connection*> (data);
        if (id == PW_ID_CORE && seq == c.pendingSync)
        {
            c.synced = true;
            pw_thread_loop_signal (c.loop, false);
        }
    }

    static void onCoreError (void* data, uint32_t id, int, int, const char* message)
    {
        auto& c = *static_cast<Connection*> (data);
        if (id != PW_ID_CORE)
            return;
        c.coreFailed = true;
        c.coreError = juce::String::fromUTF8 (message != nullptr ? message : "error");
        for (StreamSide* side : { (StreamSide*) &c.music, (StreamSide*) &c.notMix, (StreamSide*) &c.mix })
            side->failed.store (true);
        pw_thread_loop_signal (c.loop, false);
    }

    static void onGlobal (void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props)
    {
        auto& c = *static_cast<Connection*> (data);
        if (props == nullptr || std::strcmp (type, PW_TYPE_INTERFACE_Node) != 0)
            return;

        const auto* name = spa_dict_lookup (props, PW_KEY_NODE_NAME);
        const auto* mediaClass = spa_dict_lookup (props, PW_KEY_MEDIA_CLASS);
        if (name == nullptr || mediaClass == nullptr || std::strcmp (mediaClass, "Audio/Sink") != 0)
            return;

        for (size_t i = 0; i < std::size (sinkNames); ++i)
            if (std::strcmp (name, sinkNames[i]) == 0)
                c.cardNodes[i] = id;
    }

    static void onGlobalRemove (void* data, uint32_t id)
    {
        // One of our nodes went (at close), or a sink of the card (the card was removed: the link is broken).
        auto& c = *static_cast<Connection*> (data);
        for (int i = 0; i < c.ownNodesLeft; ++i)
        {
            if (c.ownNodes[i] == id)
            {
                c.ownNodes[i] = c.ownNodes[--c.ownNodesLeft];
                pw_thread_loop_signal (c.loop, false);
                return;
            }
        }

        if (std::find (std::begin (c.cardNodes), std::end (c.cardNodes), id) == std::end (c.cardNodes))
            return;
        for (StreamSide* side : { (StreamSide*) &c.music, (StreamSide*) &c.notMix, (StreamSide*) &c.mix })
            side->failed.store (true);
    }

    static inline const pw_core_events coreEvents = []
    {
        pw_core_events e {};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = onCoreDone;
        e.error = onCoreError;
        return e;
    }();

    static inline const pw_registry_events registryEvents = []
    {
        pw_registry_events e {};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = onGlobal;
        e.global_remove = onGlobalRemove;
        return e;
    }();

    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener {};
    pw_registry* registry = nullptr;
    spa_hook registryListener {};
    int pendingSync = -1;
    bool synced = false, coreFailed = false;
    juce::String coreError;
    uint32_t cardNodes[3] = { SPA_ID_INVALID, SPA_ID_INVALID, SPA_ID_INVALID };
    uint32_t ownNodes[3] = {};   // the link's own nodes still to go, at close
    int ownNodesLeft = 0;
};

//==============================================================================
PipeWireCardLink::PipeWireCardLink() = default;

PipeWireCardLink::~PipeWireCardLink()
{
    close();
}

bool PipeWireCardLink::open (int sampleRate)
{
    close();
    lastError.clear();
    rate = sampleRate;

    connection = std::make_unique<Connection>();
    if (! connection->connect (lastError))
    {
        close();
        return false;
    }
    if (! connection->hasCard())
    {
        lastError = "the virtual card is not there";
        close();
        return false;
    }
    if (! connection->connectStreams (sampleRate, arrivalEvent, lastError))
    {
        close();
        return false;
    }

    const auto bytesOf = [sampleRate] (int ms) { return (size_t) (sampleRate * ms / 1000) * bytesPerFrame; };
    const auto quantum = (size_t) quantumFrames * bytesPerFrame;

    // The capture rings: a cushion of two lumps (the graph's quantum until
    // a larger lump is seen; fetch() follows it).
    for (auto* side : { &connection->music, &connection->notMix })
        side->backlog.setLimits ({ 2 * quantum, quantum, bytesOf (stallMs), bytesOf (windowMs) });

    // The broadcast ring: a quantum ahead at first. Its level before a
    // block dips to the cushion at least once in a window, give or take the
    // quantum the graph takes at a time: what stands above that is backlog.
    // Sinks that were idle stall while they start: what the graph ran dry
    // then is forgotten after the first window.
    mixCushion.setLimits ({ quantum, bytesOf (largestCushionMs), bytesOf (cushionStepMs), bytesOf (quietMs), bytesOf (windowMs) },
                          connection->mix.underruns.load());
    underrunsSeen = connection->mix.underruns.load();
    cushionDue = true;
    mixBacklog.setLimits ({ quantum, quantum, juce::jmax (bytesOf (stallMs), 2 * bytesOf (largestCushionMs)),
                            bytesOf (windowMs) });
    playbackCushionNow.store (mixCushion.get());
    dropDebt = 0;
    droppedIn.store (0);
    droppedOut.store (0);
    droppedFetches.store (0);
    droppedSends.store (0);
    opened.store (true);
    return true;
}

void PipeWireCardLink::close()
{
    opened.store (false);
    connection.reset();
}

size_t PipeWireCardLink::getLargestLump() const noexcept
{
    return connection != nullptr ? connection->music.largestLump.load() : 0;
}

int PipeWireCardLink::getMusicLump() const
{
    if (! isOpen())
        return 0;
    return (int) std::max ((size_t) quantumFrames * bytesPerFrame, getLargestLump());
}

int PipeWireCardLink::fetch (Side which, void* destination, int capacity)
{
    if (connection == nullptr)
        return -1;

    auto& side = which == Side::music ? connection->music : connection->notMix;
    if (side.failed.load())
        return -1;

    // Two of the largest lumps the graph has handed over may always stay.
    const auto quantum = (size_t) quantumFrames * bytesPerFrame;
    side.backlog.setCushion (std::min (2 * std::max (quantum, side.largestLump.load()), side.backlog.getLimits().stall / 2));

    if (const auto cut = wholeFrames (side.backlog.check (side.ring.size())); cut > 0)
    {
        droppedIn.fetch_add ((juce::int64) side.ring.discard (cut));
        droppedFetches.fetch_add (1);
    }

    const auto done = side.ring.read (destination, wholeFrames ((size_t) juce::jmax (0, capacity)));
    side.backlog.passed (done);
    return (int) done;
}

int PipeWireCardLink::fetchMusic (void* destination, int capacity)
{
    return fetch (Side::music, destination, capacity);
}

int PipeWireCardLink::fetchNotMix (void* destination, int capacity)
{
    return fetch (Side::notMix, destination, capacity);
}

int PipeWireCardLink::getPendingMusic()
{
    if (connection == nullptr || connection->music.failed.load())
        return 0;
    return (int) wholeFrames (connection->music.ring.size());
}

int PipeWireCardLink::discardMusic (int numBytes)
{
    if (connection == nullptr || numBytes <= 0 || connection->music.failed.load())
        return 0;
    return (int) connection->music.ring.discard (wholeFrames ((size_t) numBytes));
}

bool PipeWireCardLink::sendMix (const void* data, int numBytes)
{
    if (connection == nullptr || connection->mix.failed.load())
        return false;

    auto& side = connection->mix;
    const auto block = wholeFrames ((size_t) juce::jmax (0, numBytes));
    const auto queued = side.ring.size();
    const auto underruns = side.underruns.load();
    mixCushion.update (underruns, block);
    mixBacklog.setCushion (mixCushion.get());
    if (underruns != underrunsSeen)
    {
        underrunsSeen = underruns;
        cushionDue = true;
    }
    playbackCushionNow.store (mixCushion.get());

    if (dropDebt == 0)
        dropDebt = wholeFrames (mixBacklog.check (queued));

    // A stalled graph, or a backlog that stood: the oldest of the new audio
    // goes, exactly the excess, so the virtual microphone never lags and what
    // the ring holds stays at the cushion (a whole block could leave it dry).
    const auto* bytes = static_cast<const char*> (data);
    auto size = block;
    if (dropDebt > 0)
    {
        const auto dropped = std::min (dropDebt, size);
        dropDebt -= dropped;
        bytes += dropped;
        size -= dropped;
        droppedOut.fetch_add ((juce::int64) dropped);
        droppedSends.fetch_add (1);
        if (size == 0)
            return true;
    }

    // Ran dry (the start, or a late block): the cushion first, so that the
    // next late block finds something still playing. Only then: silence
    // between blocks that came in time would be a gap.
    if (cushionDue && queued < mixCushion.get())
        side.ring.writeSilence (mixCushion.get() - queued);
    cushionDue = false;

    const auto written = side.ring.write (bytes, size);
    mixBacklog.passed (written);
    if (written < size)
    {
        droppedOut.fetch_add ((juce::int64) (size - written));
        droppedSends.fetch_add (1);
    }
    return true;
}

VirtualCardLink::Stats PipeWireCardLink::getStats() const
{
    Stats stats;
    stats.droppedInBytes = droppedIn.load();
    stats.droppedOutBytes = droppedOut.load();
    stats.droppedFetches = droppedFetches.load();
    stats.droppedSends = droppedSends.load();
    if (connection != nullptr)
    {
        stats.underruns = connection->mix.underruns.load();
        stats.overruns = connection->music.overruns.load() + connection->notMix.overruns.load();
    }
    return stats;
}

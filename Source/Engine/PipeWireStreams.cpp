/*
 * Carries 32-bit stereo audio between PipeWire's graph and lock-free rings, on a connection and
 * loop thread that each PipeWireStreams object owns. Connection::connect starts the loop and fills
 * a list of audio nodes from registry events; connectStreams then makes one Side per setup and
 * waits until each is paused, streaming or in error. After that the process callbacks on the data
 * thread copy between graph buffers and rings, while the loop's callbacks keep the node list and
 * raise the failed flags. The data thread and the user meet only in the ring and atomics, without
 * a lock; connection state is guarded by the loop's lock. A successful connect must come before
 * connectStreams, and that before operator[].
 */
#include "Engine/PipeWireStreams.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
    constexpr int openTimeoutMs = 5000;   // a stalled WirePlumber must not hang the engine's start
    // Bounds the destructor's wait for node removals, so that a silent server cannot hold up
    // closing.
    constexpr int closeTimeoutMs = 2000;

    // Integer division drops a trailing part of a frame: 1029 bytes give 128 frames, so 1024. Half
    // a frame in a ring would shift the channels for all that follows.
    size_t wholeFrames (size_t bytes) noexcept
    {
        return bytes / PipeWireStreams::bytesPerFrame * PipeWireStreams::bytesPerFrame;
    }

    /** A stream as the loop thread and the data thread see it. */
    struct Side : PipeWireStreams::Stream
    {
        pw_stream* stream = nullptr;
        spa_hook listener {};
        pw_thread_loop* loop = nullptr;
        // Kept as an id so that onGlobalRemove can tell when this stream's device goes; it stays
        // SPA_ID_INVALID if no listed node had the name.
        uint32_t target = SPA_ID_INVALID;            // the node it plays to or records from
        WakeSignal* arrival = nullptr;      // capture: signalled after each lump
        std::atomic<int> state { PW_STREAM_STATE_UNCONNECTED };
        juce::String error;                          // under the loop's lock
        // Starts true, so the silence played before the user's first block is not counted as an
        // xrun.
        bool dry = true;                             // playback, the data thread's: nothing played since it ran dry
    };

    // An atomic that is not lock-free may take a hidden lock, which the real-time callbacks must
    // not wait on; such a platform fails to build instead.
    static_assert (std::atomic<size_t>::is_always_lock_free && std::atomic<juce::uint32>::is_always_lock_free
                   && std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    // Called with the loop's lock held. The state and any error are stored before the signal, so
    // the wait in connectStreams sees them when it wakes and tests its condition again.
    void onStateChanged (void* data, pw_stream_state, pw_stream_state state, const char* error)
    {
        auto& side = *static_cast<Side*> (data);
        side.state.store (state);
        if (state == PW_STREAM_STATE_ERROR)
        {
            side.error = juce::String::fromUTF8 (error != nullptr ? error : "stream error");
            side.failed.store (true);
        }
        pw_thread_loop_signal (side.loop, false);
    }

    /** Data thread (real-time): the graph's lump into the ring, and a wake for the reader. */
    void onCaptureProcess (void* data)
    {
        auto& side = *static_cast<Side*> (data);
        auto* buffer = pw_stream_dequeue_buffer (side.stream);
        if (buffer == nullptr)
            return;

        // One data block is enough: the format is interleaved, so both channels lie in datas[0].
        const auto& d = buffer->buffer->datas[0];
        if (d.data != nullptr && d.chunk != nullptr)
        {
            // The offset is clamped first, so that the unsigned maxsize - offset cannot wrap. With
            // maxsize 1024, offset 1000 and size 100, only 24 bytes are left: three frames.
            const auto offset = std::min (d.chunk->offset, d.maxsize);
            const auto size = wholeFrames (std::min (d.chunk->size, d.maxsize - offset));
            // A short write means the ring was full and the rest of the lump is lost. It counts
            // once a lump, however much was lost.
            if (side.ring.write (static_cast<const char*> (d.data) + offset, size) < size)
                side.xruns.fetch_add (1, std::memory_order_relaxed);
            if (size > side.largestLump.load (std::memory_order_relaxed))
                side.largestLump.store (size, std::memory_order_relaxed);
        }
        // Reached even when the buffer held no data: a dequeued buffer that is not queued again is
        // lost to the stream, which would soon have none left.
        pw_stream_queue_buffer (side.stream, buffer);

        // A wake that never locks (a futex): fit for this real-time thread.
        if (side.arrival != nullptr)
            side.arrival->signal();
    }

    /** Data thread (real-time): what the ring holds out to the graph, silence where it ran dry. */
    void onPlaybackProcess (void* data)
    {
        auto& side = *static_cast<Side*> (data);
        auto* buffer = pw_stream_dequeue_buffer (side.stream);
        if (buffer == nullptr)
            return;

        auto& d = buffer->buffer->datas[0];
        if (d.data != nullptr && d.chunk != nullptr)
        {
            auto frames = (juce::uint64) d.maxsize / PipeWireStreams::bytesPerFrame;
            // requested is in frames, and 0 means the graph named no amount. A buffer of 8192
            // bytes has room for 1024 frames; with 128 requested, 1024 bytes are played.
            if (buffer->requested > 0)
                frames = std::min (frames, (juce::uint64) buffer->requested);
            const auto wanted = (size_t) frames * PipeWireStreams::bytesPerFrame;
            const auto got = side.ring.read (d.data, wanted);

            if (got < wanted)
            {
                std::memset (static_cast<char*> (d.data) + got, 0, wanted - got);
                // Only the step from full to short counts: three short cycles in a row are one
                // xrun, and a cycle filled completely arms the count again. A cycle only partly
                // filled is already short.
                if (! side.dry)
                    side.xruns.fetch_add (1, std::memory_order_relaxed);
                side.dry = true;
            }
            else
            {
                side.dry = false;
            }

            d.chunk->offset = 0;
            d.chunk->stride = (int32_t) PipeWireStreams::bytesPerFrame;
            // The full amount, silence included, so the graph gets a whole block even when the
            // ring was empty.
            d.chunk->size = (uint32_t) wanted;
        }
        pw_stream_queue_buffer (side.stream, buffer);
    }

    // The braces leave the other callbacks null, and PipeWire skips those.
    pw_stream_events eventsWith (void (*process) (void*))
    {
        pw_stream_events e {};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = onStateChanged;
        e.process = process;
        return e;
    }

    // PipeWire keeps a pointer to the table it is given, not a copy, so these live at namespace
    // scope and outlast the streams.
    const pw_stream_events captureEvents = eventsWith (onCaptureProcess);
    const pw_stream_events playbackEvents = eventsWith (onPlaybackProcess);

    // Sinks must match exactly, sources by their first 12 characters, so "Audio/Source/Virtual"
    // passes too. Application streams have other classes and stay out of the device list.
    bool isAudioDevice (const char* mediaClass)
    {
        return std::strcmp (mediaClass, "Audio/Sink") == 0 || std::strncmp (mediaClass, "Audio/Source", 12) == 0;
    }
}

//==============================================================================
/** The PipeWire side: its own thread loop, context and core, the registry
    that shows the server's audio devices, and the streams with their rings.
    Everything in it is touched under the loop's lock, but the rings and
    atomics the callbacks and the streams' users share. */
struct PipeWireStreams::Connection
{
    explicit Connection (const juce::String& name) : appName (name) {}

    // Also cleans up after a connect that stopped halfway, hence the null check on each handle.
    ~Connection()
    {
        // Streams go first (their destruction waits for the data thread to
        // leave their callbacks), then the connection, then the loop's thread.
        if (loop != nullptr)
        {
            pw_thread_loop_lock (loop);
            for (auto& side : sides)
            {
                // A Side has no stream when its creation failed or an earlier setup had failed
                // already.
                if (side->stream == nullptr)
                    continue;
                // The id has to be read before the stream is destroyed. Listing it in ownNodes
                // lets onGlobalRemove take the removal as expected.
                if (const auto id = pw_stream_get_node_id (side->stream); id != SPA_ID_INVALID)
                    ownNodes.push_back (id);
                pw_stream_destroy (side->stream);
            }

            // Closed streams are gone from the server (its Pulse server lists
            // them until the nodes go): the nodes' removal is waited for.
            if (core != nullptr && registry != nullptr && ! coreFailed && ! ownNodes.empty())
            {
                // Still true from connect; without the reset, the wait would not depend on the
                // answer to this new sync.
                synced = false;
                pendingSync = pw_core_sync (core, PW_ID_CORE, 0);
                waitUntil ([this] { return coreFailed || (synced && ownNodes.empty()); }, closeTimeoutMs);
            }

            if (registry != nullptr)
            {
                // The hooks go before the objects they listen to, so that no event reaches a
                // Connection being torn down.
                spa_hook_remove (&registryListener);
                pw_proxy_destroy (reinterpret_cast<pw_proxy*> (registry));
            }
            if (core != nullptr)
            {
                spa_hook_remove (&coreListener);
                pw_core_disconnect (core);
            }
            pw_thread_loop_unlock (loop);
            // Stopping joins the loop's thread, which needs the lock to finish, so the lock must
            // be released first. The context uses the loop and is therefore destroyed before it.
            pw_thread_loop_stop (loop);
        }
        if (context != nullptr)
            pw_context_destroy (context);
        if (loop != nullptr)
            pw_thread_loop_destroy (loop);
    }

    // Call it once per object: the handles are assigned without freeing earlier ones. On failure,
    // whatever was made is left to the destructor.
    bool connect (juce::String& error)
    {
        // A function-local static runs pw_init once per process, even if two threads connect at
        // the same time.
        static const bool initialised = [] { pw_init (nullptr, nullptr); return true; }();
        juce::ignoreUnused (initialised);

        loop = pw_thread_loop_new ("zuv-pipewire", nullptr);
        if (loop == nullptr)
        {
            error = "no PipeWire loop";
            return false;
        }

        // client-rt.conf: the data thread, which runs the streams' process
        // callbacks, is made real-time by PipeWire's own module.
        context = pw_context_new (pw_thread_loop_get_loop (loop),
                                  pw_properties_new (PW_KEY_CONFIG_NAME, "client-rt.conf",
                                                     PW_KEY_APP_NAME, appName.toRawUTF8(), nullptr),
                                  0);
        if (context == nullptr || pw_thread_loop_start (loop) != 0)
        {
            error = "no PipeWire context";
            return false;
        }

        // The loop's thread is running from here on. Holding the lock until the listeners are in
        // place keeps it from dispatching events before anyone hears them.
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
        // Success is read from the text, so the caller must pass an empty error: a leftover
        // message would turn success into failure.
        return error.isEmpty();
    }

    /** Under the lock. */
    uint32_t findNode (const juce::String& name) const
    {
        const auto found = std::find_if (devices.begin(), devices.end(),
                                         [&] (const auto& d) { return name == juce::String::fromUTF8 (d.second.c_str()); });
        // If several devices share a name, the one listed first wins.
        return found != devices.end() ? found->first : SPA_ID_INVALID;
    }

    bool connectStreams (const std::vector<StreamSetup>& setups, int rate, int quantumFrames, size_t ringBytes,
                         WakeSignal* arrival, juce::String& error)
    {
        Lock lock (loop);
        auto ok = true;
        for (const auto& setup : setups)
        {
            // A Side is added for every setup, even after a failure, so indexes keep matching the
            // order of the setups.
            sides.push_back (std::make_unique<Side>());
            sides.back()->arrival = setup.capture ? arrival : nullptr;
            ok = ok && connectStream (*sides.back(), setup, rate, quantumFrames, ringBytes);
        }

        const auto settled = [this]
        {
            return std::all_of (sides.begin(), sides.end(), [] (const auto& s)
            {
                const auto state = s->state.load();
                // An error counts as settled, so a failed stream ends the wait at once instead of
                // running into the time-out.
                return state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING || state == PW_STREAM_STATE_ERROR;
            });
        };
        ok = ok && waitUntil ([&] { return coreFailed || settled(); });

        for (const auto& side : sides)
            if (side->failed.load())
                error << side->error << " ";
        if (coreFailed)
            error << "PipeWire: " << coreError;
        if (! ok && error.isEmpty())
            error = "the PipeWire streams did not connect";
        // Both tests are needed: a stream that settled in error leaves ok true, and only its
        // message tells of the failure.
        return ok && error.isEmpty();
    }

    pw_thread_loop* loop = nullptr;
    // Held by pointer because PipeWire's listeners keep each Side's address, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<Side>> sides;
    std::vector<std::pair<uint32_t, std::string>> devices;   // the server's audio devices: id, node name

    /** The loop's lock for a scope. */
    struct Lock
    {
        explicit Lock (pw_thread_loop* l) : loop (l) { pw_thread_loop_lock (loop); }
        ~Lock() { pw_thread_loop_unlock (loop); }
        pw_thread_loop* loop;
    };

private:
    /** Under the lock: waits for the loop's events until the condition holds or the time-out passes. */
    template <typename Condition>
    bool waitUntil (Condition&& done, int timeoutMs = openTimeoutMs)
    {
        // The deadline is absolute and set once, so wakes for unrelated events do not extend the
        // wait. Waiting releases the lock, which lets the callbacks run and change what done()
        // tests; after a time-out it is tested one last time.
        timespec deadline {};
        pw_thread_loop_get_time (loop, &deadline, (int64_t) timeoutMs * SPA_NSEC_PER_MSEC);
        while (! done())
            if (pw_thread_loop_timed_wait_full (loop, &deadline) != 0)
                return done();
        return true;
    }

    bool connectStream (Side& side, const StreamSetup& setup, int rate, int quantumFrames, size_t ringBytes)
    {
        side.loop = loop;
        // Allocated before the stream connects, because the process callback may run as soon as it
        // has.
        side.ring.allocate (ringBytes);
        side.target = findNode (setup.target);

        // Named like our Pulse clients ("Zuvtone ..."), so that the device
        // switcher knows the streams as its own and never moves them; the
        // target is the device's node (a sink's monitor for a capture of it).
        auto* props = pw_properties_new (PW_KEY_MEDIA_TYPE, "Audio",
                                         PW_KEY_MEDIA_CATEGORY, setup.capture ? "Capture" : "Playback",
                                         PW_KEY_APP_NAME, appName.toRawUTF8(),
                                         PW_KEY_TARGET_OBJECT, setup.target.toRawUTF8(),
                                         nullptr);
        // The latency is a fraction of a second: 128/48000 asks for about 2.7 ms.
        pw_properties_setf (props, PW_KEY_NODE_LATENCY, "%d/%d", quantumFrames, rate);
        if (setup.ofMonitor)
            pw_properties_set (props, PW_KEY_STREAM_CAPTURE_SINK, "true");

        // The stream takes over props here, even when its creation fails, so nothing below frees
        // them.
        side.stream = pw_stream_new (core, setup.name, props);
        if (side.stream == nullptr)
        {
            side.error = juce::String ("no PipeWire stream ") + setup.name;
            side.failed.store (true);
            return false;
        }
        pw_stream_add_listener (side.stream, &side.listener, setup.capture ? &captureEvents : &playbackEvents, &side);

        spa_audio_info_raw info {};
        // Just one format is offered, and either sample type takes four bytes, so the callbacks
        // can count on frames of 8 bytes.
        info.format = setup.floatSamples ? SPA_AUDIO_FORMAT_F32 : SPA_AUDIO_FORMAT_S32;
        info.rate = (uint32_t) rate;
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;

        // The built format lies inside this buffer, so it must last until pw_stream_connect
        // returns.
        uint8_t podBuffer[1024];
        auto builder = SPA_POD_BUILDER_INIT (podBuffer, sizeof (podBuffer));
        const spa_pod* params[] = { spa_format_audio_raw_build (&builder, SPA_PARAM_EnumFormat, &info) };

        // Never another device: a device that goes leaves the stream unlinked.
        const auto flags = (pw_stream_flags) (PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS
                                              | PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_DONT_RECONNECT);
        // MAP_BUFFERS makes the data pointers usable in the callbacks, and RT_PROCESS runs them
        // directly on the data thread. PW_ID_ANY leaves the choice of node to the target property.
        // A negative result is an immediate refusal; later errors arrive through onStateChanged.
        if (pw_stream_connect (side.stream, setup.capture ? PW_DIRECTION_INPUT : PW_DIRECTION_OUTPUT, PW_ID_ANY, flags,
                               params, 1) < 0)
        {
            side.error = juce::String ("PipeWire stream ") + setup.name + " did not connect";
            side.failed.store (true);
            return false;
        }
        return true;
    }

    // Only raises the flags, under the lock; the streams themselves stay until the destructor.
    void failAll()
    {
        for (auto& side : sides)
            side->failed.store (true);
    }

    static void onCoreDone (void* data, uint32_t id, int seq)
    {
        auto& c = *static_cast<Connection*> (data);
        // Only the answer to the latest sync counts; an earlier one must not end a newer wait.
        if (id == PW_ID_CORE && seq == c.pendingSync)
        {
            c.synced = true;
            pw_thread_loop_signal (c.loop, false);
        }
    }

    static void onCoreError (void* data, uint32_t id, int, int, const char* message)
    {
        auto& c = *static_cast<Connection*> (data);
        // Errors on other objects do not mean that the connection is lost; a stream reports its
        // own through its state.
        if (id != PW_ID_CORE)
            return;
        // Never reset: the destructor then skips its wait for a server that can no longer answer.
        c.coreFailed = true;
        c.coreError = juce::String::fromUTF8 (message != nullptr ? message : "error");
        c.failAll();
        pw_thread_loop_signal (c.loop, false);
    }

    // Runs for nodes present at connect and for those that appear later, so the list stays
    // current. The name is copied, as the dictionary is only valid during the call.
    static void onGlobal (void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props)
    {
        auto& c = *static_cast<Connection*> (data);
        if (props == nullptr || std::strcmp (type, PW_TYPE_INTERFACE_Node) != 0)
            return;

        const auto* name = spa_dict_lookup (props, PW_KEY_NODE_NAME);
        const auto* mediaClass = spa_dict_lookup (props, PW_KEY_MEDIA_CLASS);
        if (name != nullptr && mediaClass != nullptr && isAudioDevice (mediaClass))
            c.devices.emplace_back (id, name);
    }

    static void onGlobalRemove (void* data, uint32_t id)
    {
        // One of our nodes went (at close), or a device (one a stream uses: it is broken).
        auto& c = *static_cast<Connection*> (data);
        // Before the destructor fills ownNodes it is empty, so while the streams are in use every
        // removal goes on to the device check below.
        if (const auto own = std::find (c.ownNodes.begin(), c.ownNodes.end(), id); own != c.ownNodes.end())
        {
            c.ownNodes.erase (own);
            pw_thread_loop_signal (c.loop, false);
            return;
        }

        c.devices.erase (std::remove_if (c.devices.begin(), c.devices.end(), [id] (const auto& d) { return d.first == id; }),
                         c.devices.end());
        if (std::any_of (c.sides.begin(), c.sides.end(), [id] (const auto& s) { return s->target == id; }))
            c.failAll();
    }

    // Shared by all connections; the object concerned arrives through the data pointer.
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

    juce::String appName;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener {};
    pw_registry* registry = nullptr;
    spa_hook registryListener {};
    int pendingSync = -1;
    // Plain bools suffice: the loop's callbacks write them and the waits read them, both under the
    // loop's lock.
    bool synced = false, coreFailed = false;
    juce::String coreError;
    std::vector<uint32_t> ownNodes;   // the streams' nodes still to go, at close
};

//==============================================================================
PipeWireStreams::PipeWireStreams (const juce::String& appName)
    : connection (std::make_unique<Connection> (appName))
{
}

// Defined here because unique_ptr needs the complete Connection to delete it, and the header only
// declares it.
PipeWireStreams::~PipeWireStreams() = default;

bool PipeWireStreams::connect (juce::String& error)
{
    return connection->connect (error);
}

bool PipeWireStreams::hasNode (const juce::String& name) const
{
    // Without a loop there is no lock to take, as before connect or when the loop could not be
    // made.
    if (connection->loop == nullptr)
        return false;
    Connection::Lock lock (connection->loop);
    return connection->findNode (name) != SPA_ID_INVALID;
}

bool PipeWireStreams::connectStreams (const std::vector<StreamSetup>& setups, int sampleRate, int quantumFrames, size_t ringBytes,
                                      WakeSignal* arrival, juce::String& error)
{
    return connection->connectStreams (setups, sampleRate, quantumFrames, ringBytes, arrival, error);
}

// The index is not checked and must be below the number of setups given to connectStreams. The
// reference stays valid until this object is destroyed.
PipeWireStreams::Stream& PipeWireStreams::operator[] (size_t index)
{
    return *connection->sides[index];
}

const PipeWireStreams::Stream& PipeWireStreams::operator[] (size_t index) const
{
    return *connection->sides[index];
}

/*
 * Follows the playback streams of other programs on a connection of its own, moves them between
 * sinks and meters their peaks. Subscription events arrive on the connection's event thread, which
 * queries the stream concerned; deliver() turns the answer into a listener call and restarts a
 * meter where needed. Calls from other threads take the loop's lock, which also guards the peaks
 * and the metered list. start() must have succeeded before the other calls have an effect, and
 * stop() ends the callbacks before the state they use is freed.
 */
#include "Platform/SinkInputWatcher.h"
#include "Platform/PulseNames.h"

#include <pulse/pulseaudio.h>
#include <atomic>
#include <optional>

namespace
{
    // A null list or a missing key gives an empty string, so callers need no check of their own.
    juce::String property (const pa_proplist* list, const char* key)
    {
        const auto* text = list != nullptr ? pa_proplist_gets (list, key) : nullptr;
        return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
    }

    // Used as the sample rate of the meter streams: 25 values a second, one per 40 ms.
    constexpr int peakRate = 25;

    // Carries the caller's callback through libpulse's plain user-data pointer. It lives on the
    // heap because the answer comes after move() has returned; onMoved takes it back and frees it.
    struct MoveRequest
    {
        std::function<void (bool)> done;
    };

    void onMoved (pa_context*, int success, void* userData)
    {
        std::unique_ptr<MoveRequest> request (static_cast<MoveRequest*> (userData));
        if (request->done)
            request->done (success != 0);
    }
}

//==============================================================================
struct SinkInputWatcher::Impl
{
    struct Peak
    {
        pa_stream* stream = nullptr;
        juce::uint32 sink = Pulse::invalidIndex;
        // Written by the read callback on the event thread and read by getPeak().
        std::atomic<float> level { 0.0f };
    };

    explicit Impl (PulseContext& p) : pulse (p) {}

    PulseContext& pulse;
    Listener* listener = nullptr;
    std::map<juce::uint32, juce::String> sinkNames;        // event thread (and start, before the subscription)
    // The sink last reported for a stream, kept so that deliver() can tell a move from other
    // changes.
    std::map<juce::uint32, juce::uint32> streamSinks;      // event thread
    std::map<juce::uint32, std::unique_ptr<Peak>> peaks;   // under the loop's lock
    // The streams wanted, while peaks holds the meters running; a stream may be listed here before
    // its meter starts.
    std::vector<juce::uint32> metered;                     // under the loop's lock

    // A sink whose name is not known yet leaves sinkName empty, and startPeak() then starts no
    // meter. A missing process id reads as 0.
    SinkInputWatcher::Stream toStream (const pa_sink_input_info& info) const
    {
        Stream s;
        s.index = info.index;
        s.applicationName = property (info.proplist, PulseNames::propAppName);
        s.binary = property (info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
        s.iconName = property (info.proplist, PA_PROP_APPLICATION_ICON_NAME);
        s.mediaName = property (info.proplist, PA_PROP_MEDIA_NAME);
        s.processId = property (info.proplist, PA_PROP_APPLICATION_PROCESS_ID).getIntValue();
        s.ownerModule = info.owner_module;
        s.client = info.client;
        s.sink = info.sink;
        if (const auto it = sinkNames.find (info.sink); it != sinkNames.end())
            s.sinkName = it->second;
        return s;
    }

    // libpulse ends a listing with a call whose eol is not zero and which carries no info, hence
    // the check.
    static void onNewInfo (pa_context*, const pa_sink_input_info* info, int eol, void* userData)
    {
        if (eol == 0 && info != nullptr)
            static_cast<Impl*> (userData)->deliver (*info, true);
    }

    static void onKnownInfo (pa_context*, const pa_sink_input_info* info, int eol, void* userData)
    {
        if (eol == 0 && info != nullptr)
            static_cast<Impl*> (userData)->deliver (*info, false);
    }

    static void onSinkInfo (pa_context*, const pa_sink_info* info, int eol, void* userData)
    {
        if (eol == 0 && info != nullptr)
            static_cast<Impl*> (userData)->sinkNames[info->index] = juce::String::fromUTF8 (info->name);
    }

    // Runs on the event thread with the loop's lock held, so it must not wait for an answer. It
    // starts a query and drops its reference at once; the operation still completes and calls back
    // later.
    static void onEvent (pa_context* c, pa_subscription_event_type_t type, juce::uint32 index, void* userData)
    {
        auto* self = static_cast<Impl*> (userData);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;

        if (facility == PA_SUBSCRIPTION_EVENT_SINK)
        {
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
                self->sinkNames.erase (index);
            else if (auto* op = pa_context_get_sink_info_by_index (c, index, onSinkInfo, self))
                pa_operation_unref (op);
            return;
        }

        if (facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
            return;

        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
        {
            self->streamSinks.erase (index);
            self->dropPeak (index);
            if (self->listener != nullptr)
                self->listener->streamGone (index);
            return;
        }

        // The choice of callback is what carries the isNew flag to the listener.
        if (auto* op = pa_context_get_sink_input_info (c, index, kind == PA_SUBSCRIPTION_EVENT_NEW ? onNewInfo : onKnownInfo, self))
            pa_operation_unref (op);
    }

    void deliver (const pa_sink_input_info& info, bool isNew)
    {
        const auto stream = toStream (info);
        const auto previous = streamSinks.find (info.index);
        const auto moved = previous != streamSinks.end() && previous->second != info.sink;
        streamSinks[info.index] = info.sink;

        // A meter is tied to one sink's monitor, so a move needs a new one: a stream recorded on
        // sink 3 and now reported on 5 is restarted. The second case starts a meter that is wanted
        // but not running. startPeak() ignores streams that are not metered.
        if (moved || (std::find (metered.begin(), metered.end(), info.index) != metered.end() && peaks.count (info.index) == 0))
            startPeak (stream);

        if (listener != nullptr)
            listener->streamSeen (stream, isNew);
    }

    //==============================================================================
    static void onPeakRead (pa_stream* s, size_t, void* userData)
    {
        auto* peak = static_cast<Peak*> (userData);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size (s) > 0 && pa_stream_peek (s, &data, &bytes) == 0)
        {
            if (data != nullptr && bytes >= sizeof (float))
            {
                float v = 0.0f;
                // Keeps just the newest value of a fragment: of 12 bytes, the float at offset 8.
                std::memcpy (&v, static_cast<const char*> (data) + bytes - sizeof (float), sizeof v);
                peak->level.store (juce::jlimit (0.0f, 1.0f, v));
            }
            // Zero bytes means the buffer is empty and there is nothing to drop. A hole has a size
            // but no data, and must be dropped to get past it.
            if (bytes == 0)
                break;
            pa_stream_drop (s);
        }
    }

    void dropPeak (juce::uint32 index)
    {
        const auto it = peaks.find (index);
        if (it == peaks.end())
            return;
        if (auto* s = it->second->stream)
        {
            // The callback holds a raw pointer to the Peak, so it is detached before the entry is
            // erased.
            pa_stream_set_read_callback (s, nullptr, nullptr);
            pa_stream_disconnect (s);
            pa_stream_unref (s);
        }
        peaks.erase (it);
    }

    /** A peak-detecting record stream on the stream's sink's monitor, for that stream only (lock held). */
    void startPeak (const Stream& stream)
    {
        if (std::find (metered.begin(), metered.end(), stream.index) == metered.end())
            return;
        dropPeak (stream.index);
        if (stream.sinkName.isEmpty())
            return;

        const pa_sample_spec peakFormat { PA_SAMPLE_FLOAT32LE, (juce::uint32) peakRate, 1 };
        auto* s = pa_stream_new (pulse.getContext(), "peak", &peakFormat, nullptr);
        if (s == nullptr)
            return;

        auto peak = std::make_unique<Peak>();
        peak->stream = s;
        peak->sink = stream.sink;
        // Has to be set before connecting; it narrows the monitor's sound down to this one stream.
        pa_stream_set_monitor_stream (s, stream.index);
        pa_stream_set_read_callback (s, onPeakRead, peak.get());

        pa_buffer_attr attr {};
        attr.maxlength = (juce::uint32) -1;
        // One float per fragment, so a value is handed on as soon as it is made rather than in
        // batches.
        attr.fragsize = sizeof (float);
        const auto monitor = PulseNames::monitorOf (stream.sinkName);
        if (pa_stream_connect_record (s, monitor.toRawUTF8(), &attr,
                                      (pa_stream_flags_t) (PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY)) < 0)
        {
            pa_stream_unref (s);
            return;
        }
        // Stored only once the connect request was accepted; otherwise the next report of the
        // stream tries again. Moving the pointer leaves the Peak at the same address, so the
        // callback's user data stays valid.
        peaks[stream.index] = std::move (peak);
    }
};

//==============================================================================
SinkInputWatcher::SinkInputWatcher() = default;

SinkInputWatcher::~SinkInputWatcher()
{
    stop();
}

bool SinkInputWatcher::start (Listener& listener)
{
    stop();

    pulse = std::make_unique<PulseContext> (juce::String (PulseNames::applicationName) + " mixer");
    if (! pulse->connect())
    {
        pulse.reset();
        return false;
    }

    impl = std::make_unique<Impl> (*pulse);
    // Filled before the subscription, so the first streams reported can already be given their
    // sink's name. listSinks() waits for its answer and takes the lock itself, so it runs before
    // the lock below.
    for (const auto& sink : pulse->listSinks())
        impl->sinkNames[sink.index] = sink.name;

    PulseContext::Lock lock (*pulse);
    impl->listener = &listener;
    auto* c = pulse->getContext();
    pa_context_set_subscribe_callback (c, Impl::onEvent, impl.get());
    if (auto* op = pa_context_subscribe (c, (pa_subscription_mask_t) (PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SINK),
                                         nullptr, nullptr))
        pa_operation_unref (op);
    // Streams that already play are reported through the same path with isNew false, possibly
    // after start() has returned.
    if (auto* op = pa_context_get_sink_input_info_list (c, Impl::onKnownInfo, impl.get()))
        pa_operation_unref (op);
    return true;
}

void SinkInputWatcher::stop()
{
    if (pulse == nullptr)
        return;

    {
        PulseContext::Lock lock (*pulse);
        pa_context_set_subscribe_callback (pulse->getContext(), nullptr, nullptr);
        // Queries still under way may yet answer; with no listener and no metered streams they
        // neither report nor start a meter.
        impl->listener = nullptr;
        impl->metered.clear();
        while (! impl->peaks.empty())
            impl->dropPeak (impl->peaks.begin()->first);
    }

    // Operations still running hold the implementation as user data: it goes
    // after the connection, whose loop calls nothing once stopped.
    pulse.reset();
    impl.reset();
}

// The callback runs on the event thread. It is not called when there is no connection or the
// request could not be made.
void SinkInputWatcher::move (juce::uint32 index, const juce::String& sinkName, std::function<void (bool)> done)
{
    if (pulse == nullptr)
        return;

    // From the listener the event thread holds the loop already (and may not lock it).
    std::optional<PulseContext::Lock> lock;
    if (! pa_threaded_mainloop_in_thread (pulse->getMainloop()))
        lock.emplace (*pulse);
    auto request = std::make_unique<MoveRequest>();
    request->done = std::move (done);
    if (auto* op = pa_context_move_sink_input_by_name (pulse->getContext(), index, sinkName.toRawUTF8(), onMoved, request.get()))
    {
        // From here onMoved owns the request. It cannot run before this line, because the loop is
        // held; without an operation the pointer stays here and is freed on return.
        request.release();
        pa_operation_unref (op);
    }
}

// Returns at once; the answer reaches the listener as streamSeen with isNew false.
void SinkInputWatcher::refresh (juce::uint32 index)
{
    if (pulse == nullptr)
        return;

    std::optional<PulseContext::Lock> lock;
    if (! pa_threaded_mainloop_in_thread (pulse->getMainloop()))
        lock.emplace (*pulse);
    if (auto* op = pa_context_get_sink_input_info (pulse->getContext(), index, Impl::onKnownInfo, impl.get()))
        pa_operation_unref (op);
}

// Replaces the whole list. It takes the lock unconditionally, unlike move() and refresh(), so it
// must not be called from the listener.
void SinkInputWatcher::setMeteredStreams (const std::vector<juce::uint32>& indices)
{
    if (pulse == nullptr)
        return;

    PulseContext::Lock lock (*pulse);
    impl->metered = indices;
    for (auto it = impl->peaks.begin(); it != impl->peaks.end();)
    {
        // Steps on before dropPeak() erases the entry; a map's other iterators survive that.
        const auto index = (it++)->first;
        if (std::find (indices.begin(), indices.end(), index) == indices.end())
            impl->dropPeak (index);
    }

    // New ones start with the next report of their stream: ask for it.
    for (auto index : indices)
        if (impl->peaks.count (index) == 0)
            if (auto* op = pa_context_get_sink_input_info (pulse->getContext(), index, Impl::onKnownInfo, impl.get()))
                pa_operation_unref (op);
}

// Gives 0 for a stream without a running meter, else the last value, between 0 and 1. The lock
// keeps the entry from being erased during the lookup, and rules out calls from the listener.
float SinkInputWatcher::getPeak (juce::uint32 index) const
{
    if (pulse == nullptr)
        return 0.0f;

    PulseContext::Lock lock (*pulse);
    const auto it = impl->peaks.find (index);
    return it != impl->peaks.end() ? it->second->level.load() : 0.0f;
}

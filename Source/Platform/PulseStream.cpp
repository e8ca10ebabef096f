/*
 * Runs one playback or recording stream on a PulseContext's connection. The libpulse callbacks do
 * little more than signal the main loop, which wakes whoever waits on the owner, so connecting and
 * disconnecting are synchronous. Once connected, the driving thread takes the owner's lock and
 * moves audio with read or write. The stream pointer, the half-read fragment, the overdrawn count
 * and the granted buffer sizes are shared with the loop thread's callbacks or among these calls,
 * and that lock guards them.
 */
#include "Platform/PulseStream.h"

#include <pulse/pulseaudio.h>

namespace
{
    /** Whether the server still lists a stream (an info query by its index). */
    struct ListedQuery
    {
        PulseContext* owner;
        bool listed = false;

        // Called once per entry with eol 0 and again with a non-zero eol at the end or on error. A
        // hit is kept, so the closing call cannot erase it.
        static void note (bool found, int eol, void* userData)
        {
            auto* q = static_cast<ListedQuery*> (userData);
            q->listed = q->listed || (eol == 0 && found);
            q->owner->signal();
        }
    };

    // Zero in the settings means the server chooses, which libpulse expresses as all bits set. A
    // literal zero therefore never reaches the server.
    juce::uint32 orDefault (juce::uint32 value)
    {
        return value > 0 ? value : (juce::uint32) -1;
    }
}

PulseStream::PulseStream (PulseContext& context, const juce::String& streamName)
    : owner (context), name (streamName)
{
    // The loop thread also serves audio, so a platform where this atomic would need a lock fails
    // to build instead of blocking there.
    static_assert (std::atomic<juce::uint32>::is_always_lock_free);
}

PulseStream::~PulseStream()
{
    disconnect();
}

void PulseStream::onState (pa_stream*, void* userData)
{
    static_cast<PulseStream*> (userData)->owner.signal();
}

// Serves as both read and write callback. The event is signalled only for recording, where a call
// means that audio has arrived; in playback it means that the server asks for more.
void PulseStream::onData (pa_stream*, size_t, void* userData)
{
    auto* self = static_cast<PulseStream*> (userData);
    self->owner.signal();

    if (self->arrivalEvent != nullptr && self->settings.direction == Direction::record)
        self->arrivalEvent->signal();
}

void PulseStream::onXrun (pa_stream*, void* userData)
{
    auto* self = static_cast<PulseStream*> (userData);
    self->xruns.fetch_add (1);
    self->owner.signal();
}

// The server may change the buffer sizes after connecting, for instance when the stream moves to
// another device, so the copy is renewed here.
void PulseStream::onBufferAttributes (pa_stream*, void* userData)
{
    auto* self = static_cast<PulseStream*> (userData);
    self->readGrantedLocked();
    self->owner.signal();
}

void PulseStream::readGrantedLocked()
{
    if (stream == nullptr)
        return;

    if (const auto* attr = pa_stream_get_buffer_attr (stream))
        granted = { attr->maxlength, attr->tlength, attr->prebuf, attr->minreq, attr->fragsize };
}

// Call without the lock held: the wait below releases only one level of it, and the loop could
// then never deliver the state change.
bool PulseStream::connect (const Settings& newSettings, int timeoutMs)
{
    // Must come before the settings are replaced, because disconnect reads the old direction to
    // know which of the server's lists to query.
    disconnect();
    settings = newSettings;

    if (owner.getContext() == nullptr)
    {
        lastError = "not connected to the Pulse server";
        return false;
    }

    pa_sample_spec format {};
    format.format = settings.format == SampleFormat::float32 ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S32LE;
    format.rate = (juce::uint32) settings.sampleRate;
    format.channels = (juce::uint8) settings.channels;

    pa_channel_map map;
    // The extending variant also yields a map for channel counts without a standard layout, by
    // filling up with auxiliary channels.
    pa_channel_map_init_extend (&map, format.channels, PA_CHANNEL_MAP_DEFAULT);

    pa_buffer_attr attr {};
    attr.maxlength = orDefault (settings.maxLength);
    attr.tlength = orDefault (settings.targetLength);
    attr.prebuf = settings.direction == Direction::playback ? orDefault (settings.prebuffer) : (juce::uint32) -1;
    attr.minreq = orDefault (settings.minRequest);
    attr.fragsize = orDefault (settings.fragmentSize);

    // A named device is fixed: the stream must not follow default-device
    // changes (the switcher makes the card the default while the engine runs,
    // which would turn our hardware output into a loop through the card).
    // Without a name the stream goes to the server's default and follows it.
    const bool followsDefault = settings.device.isEmpty();
    // With adjusted latency the requested lengths cover the device's buffer too. The two timing
    // flags let getLatencyMicros answer from local, interpolated data instead of a round trip to
    // the server.
    const auto flags = (pa_stream_flags_t) (PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
                                            | PA_STREAM_AUTO_TIMING_UPDATE
                                            | (followsDefault ? 0 : PA_STREAM_DONT_MOVE));
    const char* const device = followsDefault ? nullptr : settings.device.toRawUTF8();

    PulseContext::Lock lock (owner);

    if (! owner.isReadyLocked())
    {
        lastError = "not connected to the Pulse server";
        return false;
    }

    stream = pa_stream_new (owner.getContext(), name.toRawUTF8(), &format, &map);
    if (stream == nullptr)
    {
        lastError = pa_strerror (pa_context_errno (owner.getContext()));
        return false;
    }

    // Set before connecting, so that no state change can pass without waking the wait below.
    pa_stream_set_state_callback (stream, onState, this);
    pa_stream_set_read_callback (stream, onData, this);
    pa_stream_set_write_callback (stream, onData, this);
    pa_stream_set_latency_update_callback (stream, [] (pa_stream*, void* u) { static_cast<PulseStream*> (u)->owner.signal(); }, this);

    const auto result = settings.direction == Direction::playback
                          ? pa_stream_connect_playback (stream, device, &attr, flags, nullptr, nullptr)
                          : pa_stream_connect_record (stream, device, &attr, flags);

    if (result == 0)
    {
        // Only the kind that leaves a gap: what a playback stream's overflow
        // (more written than its buffer holds) drops is the writer's excess.
        if (settings.direction == Direction::playback)
            pa_stream_set_underflow_callback (stream, onXrun, this);
        else
            pa_stream_set_overflow_callback (stream, onXrun, this);
        pa_stream_set_buffer_attr_callback (stream, onBufferAttributes, this);

        // A zero result only means that the request went out. The wait ends when the stream is
        // ready, has failed or was terminated, or when the time runs out; the check after it tells
        // these apart.
        owner.waitUntilLocked ([this]
                               {
                                   const auto state = pa_stream_get_state (stream);
                                   return state == PA_STREAM_READY || ! PA_STREAM_IS_GOOD (state);
                               },
                               timeoutMs);
    }

    if (result != 0 || pa_stream_get_state (stream) != PA_STREAM_READY)
    {
        lastError = (followsDefault ? juce::String ("default device") : settings.device) + ": " + pa_strerror (pa_context_errno (owner.getContext()));
        // The callbacks carry this object's pointer, so they are detached before the stream is
        // given up. Clearing the pointer then makes a later disconnect return at once.
        pa_stream_set_state_callback (stream, nullptr, nullptr);
        pa_stream_set_read_callback (stream, nullptr, nullptr);
        pa_stream_set_write_callback (stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback (stream, nullptr, nullptr);
        pa_stream_set_overflow_callback (stream, nullptr, nullptr);
        pa_stream_set_underflow_callback (stream, nullptr, nullptr);
        pa_stream_set_buffer_attr_callback (stream, nullptr, nullptr);
        pa_stream_disconnect (stream);
        pa_stream_unref (stream);
        stream = nullptr;
        return false;
    }

    overdrawn = 0;
    readGrantedLocked();
    return true;
}

// Harmless when nothing is connected. Otherwise it can block for seconds, and like connect it must
// be called without the lock and never from the loop's own thread.
void PulseStream::disconnect()
{
    if (stream == nullptr)
        return;

    if (owner.getMainloop() != nullptr)
    {
        PulseContext::Lock lock (owner);

        // A peeked fragment has to be dropped even if only partly read. A hole has no data
        // pointer, hence the second flag.
        if (pending != nullptr || pendingIsHole)
            pa_stream_drop (stream);

        // The state callback stays for now, since the wait for termination relies on its signal.
        pa_stream_set_read_callback (stream, nullptr, nullptr);
        pa_stream_set_write_callback (stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback (stream, nullptr, nullptr);
        pa_stream_set_overflow_callback (stream, nullptr, nullptr);
        pa_stream_set_underflow_callback (stream, nullptr, nullptr);
        pa_stream_set_buffer_attr_callback (stream, nullptr, nullptr);

        // Gone once the server has answered and no longer lists it: a program
        // that lists the server's streams next must not find it (PipeWire's
        // Pulse server answers first and drops the stream from its lists a
        // moment later).
        const auto index = pa_stream_get_index (stream);
        const auto playback = settings.direction == Direction::playback;

        if (pa_stream_disconnect (stream) == 0)
        {
            owner.waitUntilLocked ([this] { return ! PA_STREAM_IS_GOOD (pa_stream_get_state (stream)); }, 2000);

            // At most 100 rounds with a pause of 10 ms, so about a second plus the queries' own
            // time. A lost connection ends it early.
            for (int attempt = 0; attempt < 100 && index != PA_INVALID_INDEX && owner.isReadyLocked(); ++attempt)
            {
                ListedQuery query { &owner };
                auto* op = playback
                    ? pa_context_get_sink_input_info (owner.getContext(), index,
                                                      [] (pa_context*, const pa_sink_input_info* i, int eol, void* u)
                                                      { ListedQuery::note (i != nullptr, eol, u); }, &query)
                    : pa_context_get_source_output_info (owner.getContext(), index,
                                                         [] (pa_context*, const pa_source_output_info* i, int eol, void* u)
                                                         { ListedQuery::note (i != nullptr, eol, u); }, &query);
                if (! owner.waitForOperation (op) || ! query.listed)
                    break;
                // The condition never holds, so this is a plain pause that releases the lock and
                // lets the loop run.
                owner.waitUntilLocked ([] { return false; }, 10);
            }
        }

        pa_stream_set_state_callback (stream, nullptr, nullptr);
        pa_stream_unref (stream);
    }

    granted = {};
    overdrawn = 0;

    stream = nullptr;
    pending = nullptr;
    pendingSize = pendingOffset = 0;
    pendingIsHole = false;
}

bool PulseStream::isReadyLocked() const
{
    return stream != nullptr && pa_stream_get_state (stream) == PA_STREAM_READY;
}

// Not the opposite of isReadyLocked: a stream still being created is neither ready nor failed.
bool PulseStream::hasFailedLocked() const
{
    return stream == nullptr || ! PA_STREAM_IS_GOOD (pa_stream_get_state (stream));
}

size_t PulseStream::getReadableBytes() const
{
    if (! isReadyLocked())
        return 0;

    const auto size = pa_stream_readable_size (stream);
    if (size == (size_t) -1)
        return 0;

    // The fragment being read still counts in libpulse's figure until dropped.
    return size > pendingOffset ? size - pendingOffset : 0;
}

// Copies across fragment borders and keeps the unread rest for the next call. With fragments of
// 1024 bytes, a first read of 600 leaves 424; a second read of 600 takes those, drops the fragment
// and takes 176 from the next. Returns less than asked when the data runs out; a null destination
// only consumes.
size_t PulseStream::read (void* destination, size_t maxBytes)
{
    auto* out = static_cast<juce::uint8*> (destination);
    size_t done = 0;

    while (done < maxBytes && isReadyLocked())
    {
        if (pending == nullptr && ! pendingIsHole)
        {
            const void* data = nullptr;
            size_t size = 0;

            // Size zero means that the buffer is empty. A null pointer with a size is a gap in the
            // recording, which is delivered as silence to keep the timing.
            if (pa_stream_peek (stream, &data, &size) < 0 || size == 0)
                break;

            pending = static_cast<const juce::uint8*> (data);
            pendingIsHole = data == nullptr;
            pendingSize = size;
            pendingOffset = 0;
        }

        const auto count = juce::jmin (maxBytes - done, pendingSize - pendingOffset);

        if (out != nullptr)
        {
            if (pendingIsHole)
                std::memset (out + done, 0, count);
            else
                std::memcpy (out + done, pending + pendingOffset, count);
        }

        done += count;
        pendingOffset += count;

        if (pendingOffset >= pendingSize)
        {
            pa_stream_drop (stream);
            pending = nullptr;
            pendingIsHole = false;
            pendingSize = pendingOffset = 0;
        }
    }

    return done;
}

size_t PulseStream::discard (size_t bytes)
{
    return read (nullptr, bytes);
}

size_t PulseStream::getWritableBytes() const
{
    if (! isReadyLocked())
        return 0;

    const auto size = pa_stream_writable_size (stream);
    return size == (size_t) -1 ? 0 : size;
}

bool PulseStream::write (const void* data, size_t numBytes)
{
    if (! isReadyLocked())
        return false;

    // libpulse keeps the server's requests as a signed count but reports
    // only what is still asked for: what goes beyond is counted here. Once the
    // server asks again, that excess has been paid off.
    const auto asked = getWritableBytes();
    // Asked 1000 and given 1500 leaves 500 overdrawn; 300 more while nothing is asked makes 800.
    // The next write that fits a new request resets it to 0.
    overdrawn = numBytes > asked ? (asked > 0 ? 0 : overdrawn) + (numBytes - asked) : 0;

    // Without a free callback libpulse copies the data, so the caller may reuse its buffer on
    // return.
    return pa_stream_write (stream, data, numBytes, nullptr, 0, PA_SEEK_RELATIVE) == 0;
}

size_t PulseStream::getQueuedBytes() const
{
    if (! isReadyLocked())
        return 0;

    const auto asked = getWritableBytes();
    const auto target = (size_t) granted.targetLength;
    // With a target of 4000 bytes, 1000 still asked for means 3000 queued; nothing asked for and
    // 500 overdrawn means 4500.
    auto queued = (target > asked ? target - asked : 0) + (asked > 0 ? 0 : overdrawn);

    // PulseAudio sends its requests from its main thread, which a busy
    // machine delays by tens of milliseconds: the flow figure then reads high.
    // Its latency view (interpolated between timing updates) does not wait
    // for them; where the server gives one (PipeWire's reads 0), the lower
    // of the two holds.
    if (const auto latency = getLatencyMicros(); latency.has_value() && *latency > 0)
    {
        // Rounded down to whole frames before scaling: 10000 microseconds at 48000 Hz are 480
        // frames, or 3840 bytes at 8 bytes per frame.
        const auto bytes = (size_t) (*latency * settings.sampleRate / 1000000) * (size_t) getBytesPerFrame();
        queued = juce::jmin (queued, bytes);
    }

    return queued;
}

PulseStream::Granted PulseStream::getGranted() const
{
    return granted;
}

bool PulseStream::flush()
{
    if (! isReadyLocked())
        return false;

    if (auto* op = pa_stream_flush (stream, nullptr, nullptr))
    {
        // Releases only our reference; the flush still proceeds. True therefore means requested,
        // not completed.
        pa_operation_unref (op);
        return true;
    }
    return false;
}

std::optional<juce::int64> PulseStream::getLatencyMicros() const
{
    if (! isReadyLocked())
        return std::nullopt;

    pa_usec_t usec = 0;
    int negative = 0;
    // Fails as long as no timing data has arrived from the server, which callers see as no value
    // rather than zero.
    if (pa_stream_get_latency (stream, &usec, &negative) < 0)
        return std::nullopt;

    return negative != 0 ? -(juce::int64) usec : (juce::int64) usec;
}

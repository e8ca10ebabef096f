#pragma once

#include "Platform/PulseContext.h"
#include "Platform/WakeSignal.h"

struct pa_stream;

/** One playback or record stream on a PulseContext, bound to a named device
    (never moved by the server or by other programs), or, without a device
    name, on the server's default device, following it when it changes.

    connect() and disconnect() take the context's lock themselves. The data
    calls (read, write, sizes, latency) must be made with the lock held
    (PulseContext::Lock); they never allocate on our side, so a real-time
    thread may use them between waits on the context. Every stream event
    signals the context, so a thread waiting in PulseContext::waitForEvent()
    wakes when data arrives or room appears. */
class PulseStream
{
public:
    enum class Direction { playback, record };
    enum class SampleFormat { float32, int32 };

    struct Settings
    {
        Direction direction = Direction::playback;
        juce::String device;                  // sink (playback) or source (record) name; empty: the default
        int sampleRate = 44100;
        int channels = 2;
        SampleFormat format = SampleFormat::float32;

        // Buffer metrics in bytes; 0 leaves the server's choice.
        juce::uint32 maxLength = 0;
        juce::uint32 targetLength = 0;        // playback
        juce::uint32 prebuffer = 0;           // playback
        juce::uint32 minRequest = 0;          // playback
        juce::uint32 fragmentSize = 0;        // record
    };

    /** The buffer metrics the server granted, in bytes (it may round or
        ignore what was asked: PipeWire works in whole quanta of its graph). */
    struct Granted
    {
        juce::uint32 maxLength = 0, targetLength = 0, prebuffer = 0, minRequest = 0, fragmentSize = 0;
    };

    PulseStream (PulseContext&, const juce::String& streamName);
    ~PulseStream();

    PulseStream (const PulseStream&) = delete;
    PulseStream& operator= (const PulseStream&) = delete;

    /** Creates and connects the stream, waiting until it is ready or has
        failed (with a time-out). False with the reason in getLastError(). */
    bool connect (const Settings&, int timeoutMs = 5000);
    void disconnect();
    juce::String getLastError() const { return lastError; }
    const Settings& getSettings() const noexcept { return settings; }
    int getBytesPerFrame() const noexcept { return settings.channels * 4; }

    // With the context's lock held:
    bool isReadyLocked() const;
    bool hasFailedLocked() const;

    /** Record: bytes that read() can return without waiting. */
    size_t getReadableBytes() const;
    /** Record: copies up to maxBytes (holes read as silence); returns the count. */
    size_t read (void* destination, size_t maxBytes);
    /** Record: throws away up to the given number of bytes, oldest first. */
    size_t discard (size_t bytes);

    /** Playback: bytes the server asks for now. */
    size_t getWritableBytes() const;
    /** Playback: appends the bytes, also beyond what the server asked for. */
    bool write (const void* data, size_t numBytes);

    /** Playback: the bytes queued on the server by the stream's own flow
        control: the granted target length less what the server asks for,
        plus what was written beyond its asking. Unlike getLatencyMicros()
        this needs no timing report from the server (PipeWire's read 0);
        where the server reports a latency, the lower of the two counts (a
        late request makes the flow figure read high). */
    size_t getQueuedBytes() const;

    /** What the server granted; refreshed when it changes them. */
    Granted getGranted() const;
    /** Playback: empties what is queued on the server. */
    bool flush();

    /** The stream's latency in microseconds, when timing information is there. */
    std::optional<juce::int64> getLatencyMicros() const;

    /** Overruns (record) or underruns (playback) seen so far. */
    juce::uint32 getXruns() const noexcept { return xruns.load(); }

    pa_stream* getHandle() const noexcept { return stream; }

    /** Record: also signals this event whenever data arrives (from the
        context's thread), so a reader that waits on an event of its own
        takes the data as soon as it is there. Set before connect(). */
    void setArrivalEvent (WakeSignal* event) noexcept { arrivalEvent = event; }

private:
    static void onState (pa_stream*, void*);
    static void onData (pa_stream*, size_t, void*);
    static void onXrun (pa_stream*, void*);
    static void onBufferAttributes (pa_stream*, void*);
    void readGrantedLocked();

    PulseContext& owner;
    juce::String name;
    Settings settings;
    pa_stream* stream = nullptr;
    juce::String lastError;
    std::atomic<juce::uint32> xruns { 0 };
    WakeSignal* arrivalEvent = nullptr;
    Granted granted;               // written and read with the lock held
    size_t overdrawn = 0;          // bytes written beyond the server's last request (playback)

    // The fragment read() is part-way through (libpulse hands whole fragments).
    const juce::uint8* pending = nullptr;
    size_t pendingSize = 0;
    size_t pendingOffset = 0;
    bool pendingIsHole = false;
};

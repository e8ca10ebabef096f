#pragma once

#include "Engine/VirtualCardLink.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseStream.h"

#include <atomic>
#include <memory>

/** The card link on Pulse: record streams on the monitors of zuvvad_music and
    zuvvad_listen, a playback stream into zuvvad_mix (whose monitor is the
    virtual microphone zuvvad_mic), all S32LE stereo at the engine's rate, on a
    connection of its own.

    Latency is kept in hand here, from what the link itself holds, never from
    the server's latency reports (PipeWire's Pulse server reports 0): the
    card's null sinks can stall for a second or two when a stream connects to
    an idle sink, and a link that copied everything would keep that backlog
    for ever.
    - Fetching: a record stream holding more than stallMs keeps only the
      newest two fragments; one that held more than three fragments at every
      fetch for windowMs (a standing backlog) goes down to two. Lumps of a
      few fragments pass, and two fragments stay as a cushion: PipeWire
      delivers whole quanta of its graph, a busy machine delays any server's
      sends, and the engine then runs two blocks back to back. The fragment
      is what the server granted, at least the 10 ms asked for.
    - Sending: the bytes queued in the playback stream come from its flow
      control (the granted target length less what the server asks for, plus
      what was written beyond); a block that finds it holding more than the
      target and a block is dropped. A stalled sink thus drops blocks instead
      of piling them up, and the stream holds at most the target and two blocks.
    What is dropped is counted (getStats). */
class PulseCardLink : public VirtualCardLink
{
public:
    static constexpr int fragmentMs = 10;
    static constexpr int targetMs = 20;
    static constexpr int stallMs = 100;     // a record stream holding more was stalled
    static constexpr int windowMs = 1000;    // how long a backlog must stand before it goes

    /** What the link dropped and what the server reported, since open. */
    struct Stats
    {
        juce::int64 droppedInBytes = 0, droppedOutBytes = 0;
        int droppedFetches = 0, droppedSends = 0;   // times the latency control cut
        juce::uint32 underruns = 0;                  // the broadcast stream ran dry
        juce::uint32 overruns = 0;                   // a record stream overflowed on the server
    };

    /** The buffer metrics in use, in bytes, after open. */
    struct Metrics
    {
        juce::uint32 recordFragment = 0;     // granted fragment of the music stream (at least 10 ms)
        juce::uint32 playbackTarget = 0;     // what the broadcast stream may hold before a
                                             // block: the target, or the granted one if larger
        PulseStream::Granted music, mix;     // as the server granted them
    };

    PulseCardLink();
    ~PulseCardLink() override;

    bool open (int sampleRate) override;
    void close() override;
    bool isOpen() const override { return opened.load(); }

    int fetchMusic (void* destination, int capacity) override;
    int fetchNotMix (void* destination, int capacity) override;
    bool sendMix (const void* data, int numBytes) override;

    /** Why the last open failed. */
    juce::String getLastError() const { return lastError; }

    /** Any thread. */
    Stats getStats() const;
    /** After open, from the thread that opened it. */
    Metrics getMetrics() const { return metrics; }

    /** Bytes thrown away by the latency control so far (fetched, sent). */
    juce::int64 getDroppedIn() const noexcept  { return droppedIn.load(); }
    juce::int64 getDroppedOut() const noexcept { return droppedOut.load(); }

private:
    /** What a record stream held at its fetches over the current window. */
    struct Backlog
    {
        size_t smallest = (size_t) -1;   // the least readable at a fetch
        size_t read = 0;                 // bytes fetched in the window
    };

    int fetch (PulseStream&, Backlog&, void* destination, int capacity);
    juce::uint32 fragmentOf (const PulseStream&) const;

    std::unique_ptr<PulseContext> pulse;
    std::unique_ptr<PulseStream> music, notMix, mix;
    std::atomic<bool> opened { false };
    juce::String lastError;
    Metrics metrics;
    juce::uint32 askedFragment = 0;
    int sampleRate = 44100;
    Backlog musicBacklog, notMixBacklog;   // the streamer thread's
    std::atomic<juce::int64> droppedIn { 0 }, droppedOut { 0 };
    std::atomic<int> droppedFetches { 0 }, droppedSends { 0 };
};

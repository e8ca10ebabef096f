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
    - Fetching: a record stream holding more than two fragments keeps only
      the newest fragment. The fragment is what the server granted, at least
      the 10 ms asked for (PipeWire delivers whole quanta of its graph).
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
    int fetch (PulseStream&, void* destination, int capacity);
    juce::uint32 fragmentOf (const PulseStream&) const;

    std::unique_ptr<PulseContext> pulse;
    std::unique_ptr<PulseStream> music, notMix, mix;
    std::atomic<bool> opened { false };
    juce::String lastError;
    Metrics metrics;
    juce::uint32 askedFragment = 0;
    std::atomic<juce::int64> droppedIn { 0 }, droppedOut { 0 };
    std::atomic<int> droppedFetches { 0 }, droppedSends { 0 };
};

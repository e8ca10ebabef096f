#pragma once

#include "Engine/BacklogControl.h"
#include "Engine/DriftCompensator.h"
#include "Engine/PlaybackGovernor.h"
#include "Engine/VirtualCardLink.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The card link on Pulse: record streams on the monitors of zuvvad_music and
    zuvvad_listen, a playback stream into zuvvad_mix (whose monitor is the
    virtual microphone zuvvad_mic), all S32LE stereo at the engine's rate, on a
    connection of its own.

    Latency is kept in hand here, from what the link itself holds, never from
    the server's latency reports (PipeWire's Pulse server reports 0): the
    card's null sinks can stall for a second or two when a stream connects to
    an idle sink, and a link that copied everything would keep that backlog
    for ever. Audio comes and goes in lumps (PipeWire works in whole quanta of
    its graph, a busy machine delays any server's sends, and the engine then
    runs two blocks back to back), so each stream keeps a cushion that rides
    them out, and only a stall or a backlog that stands is cut (BacklogControl):
    - Fetching: on PulseAudio the music stream asks for recordFragmentMs
      fragments, so music is handed on sooner after it played, the
      listen-only stream (heard, not broadcast) for listenFragmentMs, which
      wakes the link less often (PipeWire's
      Pulse server makes a fragment its graph's quantum, and small ones made
      the music path slower there: fragmentMs on PipeWire). The cushion is two
      fragmentMs, or two granted fragments where the server grants more
      (PipeWire's quantum). A record stream holding more than stallMs keeps
      its newest cushion; one that held more than the cushion and half again
      at every fetch for windowMs goes down to the cushion.
    - Sending: the bytes queued in the playback stream come from its flow
      control (the granted target length less what the server asks for, plus
      what was written beyond). A stream that ran dry (its start, or an
      underrun) starts again with a cushion of silence ahead of the block:
      a fragment, or the server's minimum request if larger (PipeWire's is a
      quantum), grown by cushionStepMs each time the stream runs dry, up to
      largestCushionMs, and back a step after a quiet minute
      (PlaybackCushion). Where it ran dry counts by the server's underflow
      events: PulseAudio's flow control still reads some bytes queued then,
      and a stream topped up only when that figure reads 0 sat at the edge,
      dry dozens of times a minute. The card's null sink reads at the system
      clock (PulseAudio's a little fast at 44100 Hz), the blocks come at the
      microphone's: the mix is resampled a little to hold the queue at the
      cushion (DriftCompensator), as the server's own loopback does, or the
      cushion would drain in seconds. Blocks are dropped while the queue is above stallMs (a stalled
      sink), and as many as a backlog that stood above the cushion, a
      fragment and the server's minimum request (its requests come in those
      steps) for windowMs holds beyond the cushion.
    The record streams signal the arrival event as data comes in, so music
    waits in the engine's queue only for the block that takes it.
    What is dropped is counted (getStats). */
class PulseCardLink : public VirtualCardLink
{
public:
    static constexpr int fragmentMs = 10;
    static constexpr int recordFragmentMs = 2;
    static constexpr int listenFragmentMs = 5;
    static constexpr int targetMs = 20;
    static constexpr int stallMs = 100;     // a stream holding more was stalled
    static constexpr int windowMs = 1000;   // how long a backlog must stand before it goes
    static constexpr int cushionStepMs = 5; // the broadcast cushion's growth on each run dry
    static constexpr int largestCushionMs = 40;
    static constexpr int quietMs = 60000;   // without a run dry, the cushion gives a step back
    static constexpr int startMs = 3000;    // the null sinks stall now and then while they start

    /** The buffer metrics in use, in bytes, after open. */
    struct Metrics
    {
        juce::uint32 recordFragment = 0;     // granted fragment of the music stream (at least recordFragmentMs)
        juce::uint32 recordCushion = 0;      // what the music stream keeps after a cut
        juce::uint32 playbackCushion = 0;    // what the broadcast stream holds before a block, at the least
        juce::uint32 playbackStall = 0;      // beyond this blocks are dropped at once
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
    int getPendingMusic() override;
    int getPendingNotMix() override;
    int discardMusic (int numBytes) override;
    int getMusicLump() const override { return isOpen() ? (int) metrics.recordFragment : 0; }
    bool hasOwnCardClock() const override { return isOpen() && ! onPipeWire; }
    void setArrivalEvent (WakeSignal* event) override { arrivalEvent = event; }

    /** Why the last open failed. */
    juce::String getLastError() const { return lastError; }

    /** Any thread. */
    Stats getStats() const override;
    /** After open, from the thread that opened it. */
    Metrics getMetrics() const { return metrics; }

    /** Bytes thrown away by the latency control so far (fetched, sent). */
    juce::int64 getDroppedIn() const noexcept  { return droppedIn.load(); }
    juce::int64 getDroppedOut() const noexcept { return droppedOut.load(); }

private:
    int fetch (PulseStream&, BacklogControl&, void* destination, int capacity);
    int getPending (PulseStream*);
    juce::uint32 cushionOf (const PulseStream&) const;

    std::unique_ptr<PulseContext> pulse;
    std::unique_ptr<PulseStream> music, notMix, mix;
    std::atomic<bool> opened { false };
    juce::String lastError;
    Metrics metrics;
    juce::uint32 cushionFragment = 0;
    bool onPipeWire = false;           // PipeWire's Pulse server
    WakeSignal* arrivalEvent = nullptr;
    // The streamer thread's, after open:
    BacklogControl musicBacklog, notMixBacklog;
    PlaybackGovernor mixGovernor;      // the broadcast stream's latency
    std::vector<char> silence;         // the cushion written ahead of a stream that ran dry
    std::atomic<juce::int64> droppedIn { 0 }, droppedOut { 0 };
    std::atomic<int> droppedFetches { 0 }, droppedSends { 0 };
};

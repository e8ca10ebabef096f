#pragma once

#include "Engine/AudioRing.h"
#include "Engine/BacklogControl.h"
#include "Engine/DriftCompensator.h"
#include "Engine/PipeWireStreams.h"
#include "Engine/PlaybackGovernor.h"
#include "Engine/VirtualCardLink.h"

#include <atomic>
#include <memory>
#include <vector>

/** The card link on PipeWire, natively: three streams of libpipewire on a
    connection of its own, without the Pulse server in between. Through
    PipeWire's Pulse server the link paid two more hops, each handing audio on
    in lumps of 20 ms (90 ms at a start), and ran two to four times slower
    than PipeWire's own module-loopback; here the streams are nodes of the
    graph like the loopback's.

    - Capture of zuvvad_music's and zuvvad_listen's monitors, playback into
      zuvvad_mix, S32 stereo at the engine's rate, each asking the graph for a
      small quantum (quantumFrames). They never follow another device: a card
      that goes leaves them unlinked, not playing into the speakers.
    - The streams' process callbacks run on PipeWire's real-time data thread
      and only copy between the graph's buffers and lock-free rings
      (AudioRing), allocated at open; the streamer takes and gives whole
      frames from those rings. The capture callbacks signal the arrival event.
    - Latency is kept in hand from what the rings hold, as PulseCardLink does:
      a music or not-mix ring keeps a cushion of two of the graph's lumps and
      loses a backlog that stood for windowMs, or all but the cushion when it
      holds more than stallMs. The broadcast ring starts again with a cushion
      of silence when the graph found it dry (the cushion grows a step each
      time, PlaybackCushion; what the start cost is forgotten after its first
      startMs), and drops blocks while it stalls or a backlog stood. One
      graph clock leaves no drift, but the graph skips a cycle now and then
      on a busy machine (an xrun: PipeWire's own loopback drops too), and
      where the microphone lost the cycle and the broadcast did not, the
      ring keeps a quantum less from then on, until it runs dry (a gap on
      stream) a while later. The blocks are played a little faster or slower
      (DriftCompensator) to bring the ring back to its cushion in a few
      seconds, as the Pulse link does against the sinks' clock.
    What is dropped or ran dry is counted (getStats).

    open() fails (false, getLastError()) when no PipeWire server answers or
    it does not show the card's sinks: on PulseAudio the Pulse link serves. */
class PipeWireCardLink : public VirtualCardLink
{
public:
    static constexpr int quantumFrames = 128;   // the graph's quantum the streams ask for
    // The broadcast ring's cushion at first, in quanta. A cycle the graph
    // skipped on the microphone's side takes a quantum of it until the ring
    // is back at its level (seconds): with one quantum, the next block a
    // little late ran dry.
    static constexpr int firstCushionQuanta = 2;
    static constexpr int stallMs = 100;         // a ring holding more was stalled
    static constexpr int windowMs = 1000;       // how long a backlog must stand before it goes
    static constexpr int ringMs = 2000;         // room in each ring, far beyond the stall limit
    static constexpr int cushionStepMs = 5;     // the broadcast cushion's growth on each run dry
    static constexpr int largestCushionMs = 40;
    // Without running dry for this long, the cushion shrinks a step. Each step
    // back may cost a run dry (a crackle): a minute keeps that rare where ten
    // seconds let a busy machine run dry every few seconds.
    static constexpr int quietMs = 60000;
    static constexpr int startMs = 3000;        // the graph's new links settle and stall now and then

    PipeWireCardLink();
    ~PipeWireCardLink() override;

    bool open (int sampleRate) override;
    void close() override;
    bool isOpen() const override { return opened.load(); }

    int fetchMusic (void* destination, int capacity) override;
    int fetchNotMix (void* destination, int capacity) override;
    bool sendMix (const void* data, int numBytes) override;
    int getPendingMusic() override;
    int discardMusic (int numBytes) override;
    int getMusicLump() const override;
    bool takesMixOnAudioThread() const override { return true; }   // a lock-free ring
    void setArrivalEvent (WakeSignal* event) override { arrivalEvent = event; }
    Stats getStats() const override;

    /** Why the last open failed. */
    juce::String getLastError() const { return lastError; }

    /** The broadcast ring's cushion now, in bytes (the sending thread's figure). */
    size_t getPlaybackCushion() const noexcept { return playbackCushionNow.load(); }

    /** What the broadcast ring holds now, in bytes (any thread). */
    size_t getQueuedMix() const noexcept;

    /** The largest lump a capture callback delivered, in bytes. */
    size_t getLargestLump() const noexcept;

private:
    enum class Side { music, notMix };

    int fetch (Side, void* destination, int capacity);

    std::unique_ptr<PipeWireStreams> connection;   // music, not-mix, broadcast mix
    std::atomic<bool> opened { false };
    juce::String lastError;
    WakeSignal* arrivalEvent = nullptr;
    int rate = 0;

    // The streamer thread's, after open (the mix's: the sending thread's):
    BacklogControl musicBacklog, notMixBacklog;
    PlaybackGovernor mixGovernor;   // the broadcast ring's latency
    std::atomic<size_t> playbackCushionNow { 0 };
    std::atomic<juce::int64> droppedIn { 0 }, droppedOut { 0 };
    std::atomic<int> droppedFetches { 0 }, droppedSends { 0 };
};

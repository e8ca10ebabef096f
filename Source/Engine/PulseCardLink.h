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

    Latency is kept in hand here, not left to the server: the card's null
    sinks can stall for a second or two when a stream connects to an idle
    sink, and a link that copied everything would keep that backlog for ever.
    So a fetch that finds more than two fragments (20 ms) waiting keeps only
    the newest fragment, and a send drops the block while the playback
    stream's latency exceeds twice its 20 ms target. Fragments are 10 ms. */
class PulseCardLink : public VirtualCardLink
{
public:
    static constexpr int fragmentMs = 10;
    static constexpr int targetMs = 20;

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

    /** Bytes thrown away by the latency control so far (fetched, sent). */
    juce::int64 getDroppedIn() const noexcept  { return droppedIn.load(); }
    juce::int64 getDroppedOut() const noexcept { return droppedOut.load(); }

private:
    int fetch (PulseStream&, void* destination, int capacity);

    std::unique_ptr<PulseContext> pulse;
    std::unique_ptr<PulseStream> music, notMix, mix;
    std::atomic<bool> opened { false };
    juce::String lastError;
    int bytesPerMs = 0;
    std::atomic<juce::int64> droppedIn { 0 }, droppedOut { 0 };
};

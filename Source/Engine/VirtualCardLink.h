#pragma once

#include "Platform/WakeSignal.h"

#include <juce_core/juce_core.h>

/** The data link between the engine's streamer (VAD) and the virtual card:
    fetch the music stream, fetch the not-mix (listen-only) stream, send the
    broadcast mix. Samples are stereo, interleaved, signed 32-bit integers at
    the engine's rate (8 bytes a frame).

    open() and close() come from the thread that starts and stops the
    streamer while the streamer thread is not running; the fetches come from
    the streamer thread only, the send from one thread at a time: the
    streamer's, or the audio thread's where the link takes the mix there
    (takesMixOnAudioThread). */
class VirtualCardLink
{
public:
    /** What the link dropped and what its server reported, since open. */
    struct Stats
    {
        juce::int64 droppedInBytes = 0, droppedOutBytes = 0;
        int droppedFetches = 0, droppedSends = 0;   // times the latency control cut
        juce::uint32 underruns = 0;                  // the broadcast stream ran dry
        juce::uint32 overruns = 0;                   // a music or not-mix stream overflowed
    };

    virtual ~VirtualCardLink() = default;

    /** Connects to the card at the rate; false when there is no card (the
        streamer then exchanges nothing). */
    virtual bool open (int sampleRate) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    /** Copies what the card's music stream received since the last fetch, in
        whole frames and at most capacity bytes. Returns the byte count (0 when
        nothing arrived) or -1 when the fetch failed. */
    virtual int fetchMusic (void* destination, int capacity) = 0;

    /** The same for the not-mix stream. */
    virtual int fetchNotMix (void* destination, int capacity) = 0;

    /** Hands the broadcast mix to the card's recording device. False when the send failed. */
    virtual bool sendMix (const void* data, int numBytes) = 0;

    /** True where sendMix neither locks, allocates nor waits, so that the
        audio thread may hand each block over as it is mixed: the broadcast
        then waits for no wake of the streamer thread. */
    virtual bool takesMixOnAudioThread() const { return false; }

    /** Bytes of music the link holds that the next fetch would return. */
    virtual int getPendingMusic() { return 0; }
    /** The same for the not-mix stream. */
    virtual int getPendingNotMix() { return 0; }

    /** The size of the pieces in which music arrives, in bytes (the largest
        seen or what the server granted); 0 when the link cannot tell. A
        block finds its music only when the streamer keeps about that much
        beyond the block. */
    virtual int getMusicLump() const { return 0; }

    /** True where music and the not-mix stream come at a clock of their
        own, not the blocks' (on PulseAudio the card's null sinks run at the
        system clock, the microphone at its own); the streamer then follows
        it. PipeWire runs every node in its graph at the driver's pace. */
    virtual bool hasOwnCardClock() const { return false; }

    /** Throws away up to numBytes of the music the link holds, oldest first;
        returns how many went. */
    virtual int discardMusic (int /*numBytes*/) { return 0; }

    /** Asks the link to signal the event whenever music or not-mix audio
        arrives (from any thread), so that the streamer hands it to the mix
        before the next block instead of after it. Links that cannot tell
        ignore it. Called before open(); kept across opens. */
    virtual void setArrivalEvent (WakeSignal*) {}

    /** Any thread. */
    virtual Stats getStats() const { return {}; }
};

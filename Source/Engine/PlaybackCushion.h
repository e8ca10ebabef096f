#pragma once

#include <cstddef>
#include <cstdint>

/** How much silence a playback stream keeps ahead of its blocks.

    A stream fed a block at a time runs dry when a block comes later than
    what it still holds. How late blocks come depends on the server and the
    machine: PipeWire's graph and our blocks run in step, while PulseAudio's
    timer-driven null sinks and a source that delivers in lumps leave the
    stream short now and then. The cushion starts small (the lowest latency),
    grows by a step each time the server reports that the stream ran dry, and
    shrinks by a step after a quiet while, so it settles where this machine
    needs it. What the stream's start cost (sinks that stall while they
    start) says nothing about the machine: once the start's bytes went by,
    the cushion starts again small.

    The writer calls update() before each block with the stream's count of
    underruns; what it answers is silence to write ahead of the block now:
    after a run dry the whole (grown) cushion, as the stream holds nothing of
    it whatever its own figures say (a Pulse stream's flow control still
    reads some bytes queued while it runs dry, and a cushion topped up only to
    that figure leaves it at the edge, running dry again and again). A
    smaller cushion is left to the backlog control, which cuts what stands
    above it. Byte counts. One thread; no allocation, no lock (real-time safe). */
class PlaybackCushion
{
public:
    struct Limits
    {
        size_t smallest = 0;   // the cushion at the start and after quiet whiles
        size_t largest = 0;
        size_t step = 0;
        size_t quiet = 0;      // bytes written without an underrun before it shrinks a step
        size_t start = 0;      // bytes of the start, after which the cushion goes back to the smallest
    };

    void setLimits (const Limits&, std::uint32_t underrunsSoFar) noexcept;

    /** The cushion now. */
    size_t get() const noexcept { return cushion; }

    /** Until the start's bytes went by. */
    bool isStarting() const noexcept { return startLeft > 0; }

    /** Before a block of the given size; returns the silence to write first (0: none). */
    size_t update (std::uint32_t underrunsSoFar, size_t blockBytes) noexcept;

private:
    Limits limits;
    size_t cushion = 0;
    size_t quietBytes = 0;
    size_t startLeft = 0;
    std::uint32_t underruns = 0;
};

#pragma once

#include "Engine/BacklogControl.h"
#include "Engine/DriftCompensator.h"
#include "Engine/PlaybackCushion.h"

#include <cstdint>
#include <vector>

/** The latency control of a playback edge: what a writer fed a block at a
    time keeps in a stream that a reader on another schedule empties (the
    broadcast stream of either card link, SAODEV's output). One rule, before
    each block, from the stream's own figure of what it holds (never a
    server's latency report) and its count of underruns:

    - Cushion: the stream keeps a cushion ahead of the reader. It starts at
      the smallest, grows a step each time the stream runs dry and goes back
      a step after a quiet while (PlaybackCushion). While the stream starts
      (its sinks settle and stall now and then) the smallest counts, and
      only a stream that holds nothing counts as dry.
    - A run dry (the start, an underrun): silence tops the stream up to the
      cushion before the block, so that the next late block still finds
      something playing; there is no backlog left then, and nothing is
      still to drop.
    - Backlog: a level above the stall limit, or one that stood above the
      cushion and the slack for the window (BacklogControl), becomes a drop
      debt; the debt is paid from the oldest of the new blocks, exactly the
      excess, never a whole block that would leave the stream dry.
    - Drift: the blocks are played a little faster or slower
      (DriftCompensator) to hold the level at the cushion, half a reader's
      lump above it (a reader that takes a lump at a time leaves the level
      anywhere from the cushion to a lump above), except while it starts.

    This is the one place on its edge where a stall of the reader is
    absorbed: what stood is dropped here and nowhere else on the way out.

    prepare() allocates; govern() and wrote() are real-time safe (one thread,
    no lock, no allocation). Byte counts in whole frames. */
class PlaybackGovernor
{
public:
    struct Settings
    {
        PlaybackCushion::Limits cushion;
        size_t slack = 0;        // what may stand above the cushion without a cut
        size_t stall = 0;        // a level above this is cut at once
        size_t window = 0;       // bytes that go through before a standing backlog is judged
        size_t readerLump = 0;   // what the reader takes at a time (0: it reads smoothly)
        bool learnsDrift = true; // false where writer and reader run on one clock
        int sampleRate = 0;
        int channels = 2;
        int maxBlockFrames = 0;  // larger blocks pass without resampling
    };

    /** What to write for a block: silence first, then bytes from data. */
    template <typename Sample>
    struct Plan
    {
        size_t silence = 0;
        const Sample* data = nullptr;
        size_t bytes = 0;
    };

    void prepare (const Settings&, std::uint32_t underrunsSoFar);

    /** Before writing a block of numBytes: what the stream holds now and its
        underruns so far; returns what to write. */
    Plan<std::int32_t> govern (const std::int32_t* block, size_t numBytes, size_t queued, std::uint32_t underruns) noexcept;
    Plan<float> govern (const float* block, size_t numBytes, size_t queued, std::uint32_t underruns) noexcept;

    /** After the write: the block's bytes the stream took (silence aside). */
    void wrote (size_t numBytes) noexcept { backlog.passed (numBytes); }

    /** The cushion now. */
    size_t getCushion() const noexcept;
    bool isStarting() const noexcept { return cushion.isStarting(); }

    /** Bytes dropped as backlog, and the blocks that lost some, since prepare(). */
    std::int64_t getDroppedBytes() const noexcept { return droppedBytes; }
    int getDroppedBlocks() const noexcept { return droppedBlocks; }

private:
    template <typename Sample>
    Plan<Sample> plan (const Sample* block, size_t numBytes, size_t queued, std::uint32_t underruns,
                       std::vector<Sample>& resampled) noexcept;

    Settings settings;
    size_t frameBytes = 8;
    PlaybackCushion cushion;
    BacklogControl backlog;
    DriftCompensator drift;
    size_t dropDebt = 0;
    std::int64_t droppedBytes = 0;
    int droppedBlocks = 0;
    std::vector<std::int32_t> resampledInt;
    std::vector<float> resampledFloat;
};

#pragma once

#include <cstddef>

/** Keeps what a stream holds near a cushion without cutting lumps.

    Audio through the sound server comes and goes in lumps: PipeWire works in
    whole quanta of its graph, a busy machine delays any server's sends by tens
    of milliseconds, and the engine then runs blocks back to back. A stream
    that holds much for a moment has no backlog; one that holds more than it
    needs at every look over a while has (a sink that stalled and caught up, a
    start that queued too much), and since both ends run on one clock that
    excess is latency that never goes by itself.

    The holder calls check() each time it looks at the level and cuts what it
    answers:
    - above the stall limit: everything above the cushion, at once;
    - when even the smallest level seen over a window (counted in bytes that
      went through) stood above the cushion and the slack: that smallest level
      less the cushion.
    Byte counts. One thread; no allocation, no lock (real-time safe). */
class BacklogControl
{
public:
    struct Limits
    {
        size_t cushion = 0;   // what may stay
        size_t slack = 0;     // what may stand above the cushion without a cut
        size_t stall = 0;     // a level above this is cut at once
        size_t window = 0;    // bytes that go through before a standing backlog is judged
    };

    void setLimits (const Limits&);
    const Limits& getLimits() const noexcept { return limits; }

    /** A new cushion (one that adapts), keeping what was seen. */
    void setCushion (size_t cushion) noexcept { limits.cushion = cushion; }
    void setSlack (size_t slack) noexcept     { limits.slack = slack; }

    /** Forgets what was seen (a new start). */
    void reset() noexcept;

    /** The level now; returns the bytes to cut (0: none). */
    size_t check (size_t level) noexcept;

    /** Bytes that went through (were read, or written) since the last check. */
    void passed (size_t bytes) noexcept { through += bytes; }

private:
    Limits limits;
    size_t smallest = (size_t) -1;
    size_t through = 0;
};

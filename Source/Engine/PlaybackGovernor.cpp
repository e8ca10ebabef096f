/*
 * Turns one incoming block into a plan of silence and bytes to write, measured against what the
 * stream holds at that moment. Both govern() overloads run the same template, each with its own
 * resampling buffer. A block passes through cushion, run-dry or backlog decision, drop and
 * resampling, in that order, and the target cushion and drop debt carry the result of one step
 * into the next. prepare() must come first, as it sizes the buffers.
 */
#include "Engine/PlaybackGovernor.h"

#include <algorithm>

void PlaybackGovernor::prepare (const Settings& s, std::uint32_t underrunsSoFar)
{
    settings = s;
    // Both sample types take 4 bytes, so one frame size serves both; the floor of one channel
    // keeps plan() from dividing by zero.
    frameBytes = (size_t) std::max (1, s.channels) * 4;
    cushion.setLimits (s.cushion, underrunsSoFar);
    backlog.setLimits ({ s.cushion.smallest, s.slack, s.stall, s.window });
    drift.prepare (s.sampleRate, s.channels, s.maxBlockFrames);
    drift.setLearnsDrift (s.learnsDrift);
    const auto room = (size_t) drift.getMaxOutputFrames (s.maxBlockFrames) * (size_t) s.channels;
    resampledInt.assign (room, 0);
    resampledFloat.assign (room, 0.0f);
    dropDebt = 0;
    droppedBytes = 0;
    droppedBlocks = 0;
}

size_t PlaybackGovernor::getCushion() const noexcept
{
    return cushion.isStarting() ? settings.cushion.smallest : cushion.get();
}

PlaybackGovernor::Plan<std::int32_t> PlaybackGovernor::govern (const std::int32_t* block, size_t numBytes, size_t queued,
                                                               std::uint32_t underruns) noexcept
{
    return plan (block, numBytes, queued, underruns, resampledInt);
}

PlaybackGovernor::Plan<float> PlaybackGovernor::govern (const float* block, size_t numBytes, size_t queued,
                                                        std::uint32_t underruns) noexcept
{
    return plan (block, numBytes, queued, underruns, resampledFloat);
}

template <typename Sample>
PlaybackGovernor::Plan<Sample> PlaybackGovernor::plan (const Sample* block, size_t numBytes, size_t queued,
                                                       std::uint32_t underruns, std::vector<Sample>& resampled) noexcept
{
    const auto whole = [this] (size_t bytes) { return bytes / frameBytes * frameBytes; };
    numBytes = whole (numBytes);

    // Read before update(), so the block that ends the start is still judged by the start's rules.
    const auto starting = cushion.isStarting();
    const auto afterRunDry = cushion.update (underruns, numBytes);
    const auto target = getCushion();
    backlog.setCushion (target);

    // While the stream starts its sinks stall and catch up in turn and
    // report runs dry that are none: there only its own figure counts.
    Plan<Sample> out;
    const auto ranDry = queued == 0 || (afterRunDry > 0 && ! starting);
    if (ranDry)
    {
        dropDebt = 0;
        backlog.reset();
        // Rounded down to whole frames: at 8 bytes a frame, a target of 3528 with 1001 queued
        // gives 2520, not 2527.
        out.silence = whole (target - std::min (target, queued));
    }
    else if (dropDebt == 0)
    {
        // Asked only once the old debt is paid, or the same backlog would be counted twice.
        dropDebt = whole (backlog.check (queued));
    }

    out.data = block;
    out.bytes = numBytes;
    if (dropDebt > 0)
    {
        // A debt of 10000 bytes takes two blocks of 3528 whole and 2944 bytes of the third, whose
        // last 584 still play.
        const auto dropped = std::min (dropDebt, numBytes);
        dropDebt -= dropped;
        out.data += dropped / sizeof (Sample);
        out.bytes -= dropped;
        droppedBytes += (std::int64_t) dropped;
        ++droppedBlocks;
        if (out.bytes == 0)
            return out;
    }

    const auto frames = (int) (out.bytes / frameBytes);
    // The silence counts as held, since it is written ahead of this block.
    if (! starting)
        drift.observe ((double) ((queued + out.silence) / frameBytes),
                       (double) ((target + settings.readerLump / 2) / frameBytes), frames);
    if ((size_t) drift.getMaxOutputFrames (frames) * (size_t) settings.channels <= resampled.size())
    {
        const auto written = drift.process (out.data, frames, resampled.data());
        // The plan now points into the governor's own buffer, which the next block overwrites, so
        // it must be written before then.
        out.data = resampled.data();
        out.bytes = (size_t) written * frameBytes;
    }
    return out;
}
